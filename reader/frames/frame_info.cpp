// The caller's FrameInfo record: preparing it, and what kind of frame it holds.
#include <cstring>
#include <new>

#include "frames/reader_state.h"
#include "zefreader.h"

namespace {

// Index flag bits that mark a record as video (coding bits) or audio.
constexpr uint32_t FLAG_AUDIO = 0x2;
constexpr uint32_t FLAGS_VIDEO_CODING = 0x20 | 0x40 | 0x2000 | 0x4000;

}  // namespace

extern "C" {

void zefReader_initFrameInfo(FrameInfo* info, int buffer_size, uint8_t* buffer) {
    if (!info) return;
    ReaderState* state = info->state;
    if (!state) state = new (std::nothrow) ReaderState();
    std::memset(info, 0, sizeof *info);
    if (buffer_size > 0) {
        info->buffer = buffer;
        info->buffer_size = buffer_size;
    }
    if (state) state->marker = READER_STATE_MARKER;
    info->state = state;
}

int zefReader_frameIsVideo(const FrameInfo* info) {
    return info->frame_flags == 0 || (info->frame_flags & FLAGS_VIDEO_CODING) != 0;
}

int zefReader_frameIsAudio(const FrameInfo* info) {
    return !zefReader_frameIsVideo(info) && (info->frame_flags & FLAG_AUDIO) != 0;
}

int zefReader_getPicStructSize(void) { return static_cast<int>(sizeof(PicHeader)); }

int zefReader_getAudStructSize(void) { return static_cast<int>(sizeof(AudHeader)); }

}  // extern "C"
