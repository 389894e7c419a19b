// Server-push framing of loaded frames: the recorder's wire forms for JPEG
// pictures (multipart or single part) and MPEG-4 pictures (binary framing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zefreader.h"

// The frame buffers of the stream loop and the room they keep free behind a
// loaded record for an inserted start of sequence.
constexpr int SERVER_FRAME_BUFFER_SIZE = 0x20000;

// The boundary token and the fixed lines of the server push.
#define ZEF_PUSH_BOUNDARY "0plm(Ketmo-Connected:Server-Push:Boundary-String)1qaz"
constexpr char PUSH_MULTIPART_TYPE[] = "multipart/x-mixed-replace;boundary=" ZEF_PUSH_BOUNDARY;
constexpr char PUSH_JPEG_TYPE[] = "image/jpeg";
constexpr char PUSH_BINARY_TYPE[] = "video/qmtbinary";
constexpr char PUSH_SERVER_NAME[] = "QMT-Sim";

// True for a PicHeader the server may send: version 0xDECADE11, cam 1..32,
// vid_format 0..12.
bool pic_header_valid(const PicHeader& pic);

enum class FrameBuild {
    built,        // `length` bytes are in the output area (0 = nothing to send)
    unframeable,  // no wire form for this picture (logged)
    too_large,    // the frame does not fit its buffer or the work area (logged)
};

struct FrameBuildResult {
    FrameBuild status;
    int length;
};

// Builds the wire form of the frame in info into out (ZEF_SEND_AREA_SIZE
// bytes). The frame's record must lie inside info->buffer/buffer_size; a
// start of sequence is inserted only when buffer_size leaves room for it.
FrameBuildResult frame_build(FrameInfo* info, DisplaySettings* settings, int first, uint8_t* out);

// The text (and, for mp4, the record) that opens a stream of the settings'
// format, built from the first frame in info. Returns its length (0: none).
int stream_header_build(const FrameInfo* info, const DisplaySettings* settings, uint8_t* out, size_t capacity);
