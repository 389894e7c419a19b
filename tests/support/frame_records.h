// Builders for the records a recording's data section holds (pictures, audio
// blocks, layout records, text records, bitmap blocks) and for a whole
// recording written through the store's writer. Tests make all their data
// with these, so every byte a test reads back is one it chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zefreader.h"

namespace zef_test {

using Bytes = std::vector<uint8_t>;

// PicHeader::status bits that announce a bitmap block after the payload:
// 0x800 makes the writer count the block in the record's length, 0x10000
// makes the loader read it.
constexpr uint32_t PIC_STATUS_BITMAP_BLOCK = 0x800 | 0x10000;
// PicHeader::mode bit 0: the payload is a bare JPEG scan.
constexpr uint32_t PIC_MODE_BARE_SCAN = 0x1;

// One picture. The record is: PicHeader, text block, payload, padding to a
// multiple of 4, then the bitmap block when `bitmap_block` is not empty
// (status then gets PIC_STATUS_BITMAP_BLOCK).
struct VideoSpec {
    int cam = 1;
    int vid_format = 0;
    uint32_t mode = 0;
    uint32_t session_time = 1600000000;
    uint32_t milliseconds = 0;
    uint32_t status = 0;
    int factor = 50;
    uint16_t width = 64;
    uint16_t height = 48;
    int32_t utc_offset = 60;
    std::string title = "Camera";
    std::string alarm;       // empty: no alarm
    std::string text_block;  // stored as is (include a trailing NUL if wanted)
    Bytes payload;
    Bytes bitmap_block;      // make_bitmap_block(...), or empty
    int size_override = -1;  // >= 0: store this in PicHeader::size instead
    uint32_t version = ZEF_PIC_VERSION;
};
Bytes make_video_record(const VideoSpec& recipe);

// An audio block: AudHeader, `gap` bytes, payload.
struct AudioSpec {
    int channel = 1;
    uint32_t mode = 7;
    uint32_t session_time = 1600000000;
    uint32_t milliseconds = 0;
    uint32_t gap = 0;
    Bytes payload;
};
Bytes make_audio_record(const AudioSpec& recipe);

// A layout record: 20-byte header with the FE DC BA 98 magic, then payload.
Bytes make_layout_record(int cam, uint32_t session_time, uint32_t milliseconds, const Bytes& payload);

// A text record as recorders store event texts: a PicHeader with `version`
// (0xDECADE10 or 0xDECADE11) and the text as its payload (a NUL is appended;
// the reader overwrites the last payload byte with NUL).
Bytes make_text_record(uint32_t version, int cam, int vid_format, uint32_t session_time, uint32_t milliseconds,
                       const std::string& text, const std::string& alarm = "");

// A small JPEG-shaped payload: FF D8, one comment segment per entry of
// `comments` (each stored with one extra trailing byte, which a comment
// search overwrites with NUL), some filler segment and scan bytes, FF D9.
// It is not meant to be decoded; use the libjpeg helper for that.
Bytes make_jpeg_payload(const std::vector<std::string>& comments = {}, int scan_bytes = 100, uint8_t seed = 1);

// A binary portable bitmap: "P4\n<name>\n<w> <h>\n" and the packed rows.
Bytes make_pbm(const std::string& name, int width, int height, uint8_t fill = 0x5A);

// A bitmap block for the given bitmaps: block length, count, the sizes, the
// bitmaps. `declared_count` >= 0 and `length_delta` let a test corrupt it.
Bytes make_bitmap_block(const std::vector<Bytes>& bitmaps, int declared_count = -1, int length_delta = 0);

// The name a bitmap frame carries (text from byte 8 to the first line feed,
// at most 127 characters) and the stream id the loader derives from it.
int32_t bitmap_stream_id(const Bytes& pbm, int32_t picture_stream_id);

// Writes `records` in order into the recording "<base>.zef", "<base>_001.zef"
// ... through the store's writer (index layout 5, at most max_entries per
// file). Each record's kind, time and channel come from its own header.
// Returns the number of files written, 0 on failure. (frame_records_write.cpp)
int write_recording(const std::string& base, const std::vector<Bytes>& records, int max_entries = 100000);

}  // namespace zef_test
