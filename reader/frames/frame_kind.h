// What kind of frame a record is: from the index flags, and for records the
// flags call "other", from the record's own bytes when they hold a JPEG
// picture (recorders flag alarm, status and bitmap pictures without a
// coding bit, and JPEG has no coding bit of its own).
#pragma once

#include <cstdint>

#include "zefreader.h"

enum FrameKind : uint8_t {
    FRAME_KIND_NONE = 0,  // nothing decided (no frame delivered)
    FRAME_KIND_VIDEO = 1,
    FRAME_KIND_AUDIO = 2,
    FRAME_KIND_OTHER = 3,  // layout, text and data records
};

// Index flag bits: the audio bit and the coding bits of video records.
constexpr uint32_t INDEX_FLAG_AUDIO = 0x2;
constexpr uint32_t INDEX_FLAGS_VIDEO_CODING = 0x20 | 0x40 | 0x2000 | 0x4000;

// Video when the flags are 0 or carry a coding bit, else audio when they
// carry the audio bit, else other.
FrameKind frame_kind_from_flags(uint32_t flags);

// A PicHeader as the loader and the server accept it: version 0xDECADE11,
// cam 1..32, vid_format 0..12.
bool picture_header_valid(const PicHeader& pic);

// True when the n bytes at `record` start with a valid PicHeader of a JPEG
// picture (vid_format 0 or 1) whose payload is a JPEG: it begins FF D8, or
// mode bit 0 marks it as a bare scan.
bool record_is_jpeg_picture(const uint8_t* record, int64_t n);

// The kind of the frame in info's buffer: the path the loader took when it
// delivered that frame, otherwise the flags' kind with JPEG pictures (as
// record_is_jpeg_picture finds them in the buffer) counted as video.
FrameKind frame_kind_of(const FrameInfo* info);
