// Server-push framing of loaded frames: the recorder's wire forms for JPEG
// pictures (multipart or single part) and MPEG-4 pictures (binary framing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zefreader.h"

// The smallest frame buffer of the stream loop and of a variable request;
// recordings with larger records get larger buffers (server/frame_buffers.h).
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

// Room for the part header of a JPEG picture or the prefix and network-order
// PicHeader of an MPEG-4 record.
constexpr size_t FRAME_WIRE_HEAD_CAPACITY = 512;

// The wire form of one frame: a short head built here, then a body that
// stays where it is in the frame buffer. Nothing is copied, so a picture of
// any size the buffer holds can go out.
struct FrameWire {
    FrameBuild status = FrameBuild::built;
    uint8_t head[FRAME_WIRE_HEAD_CAPACITY];
    size_t head_length = 0;
    const uint8_t* body = nullptr;  // inside info->buffer
    size_t body_length = 0;

    size_t length() const { return head_length + body_length; }
};

// Builds the wire form of the frame in info (length 0: nothing to send). The
// frame's record must lie inside info->buffer/buffer_size; a start of
// sequence is inserted only when buffer_size leaves room for it.
void frame_build(FrameInfo* info, DisplaySettings* settings, int first, FrameWire& wire);

// The text (and, for mp4, the record) that opens a stream of the settings'
// format, built from the first frame in info. Returns its length (0: none).
int stream_header_build(const FrameInfo* info, const DisplaySettings* settings, uint8_t* out, size_t capacity);
