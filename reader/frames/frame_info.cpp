// The caller's FrameInfo record: preparing it, and what kind of frame it holds.
#include <cstddef>
#include <cstring>
#include <new>

#include "frames/frame_kind.h"
#include "frames/reader_state.h"
#include "zefreader.h"

extern "C" {

// The record must be zeroed before its first init, because the old state pointer is read before
// anything is cleared. Later calls carry that pointer across the memset, so the open partition and
// the pending bitmaps survive a change of buffer.
void zefReader_initFrameInfo(FrameInfo* info, int buffer_size, uint8_t* buffer) {
    if (!info) return;
    ReaderState* state = info->state;
    // Without memory the state stays null, and zefReader_loadFrame then returns -1.
    if (!state) state = new (std::nothrow) ReaderState();
    std::memset(info, 0, sizeof *info);
    // A size of 0 or less leaves both buffer fields zero, whatever pointer was passed.
    if (buffer_size > 0) {
        info->buffer = buffer;
        info->buffer_size = buffer_size;
    }
    if (state) state->marker = READER_STATE_MARKER;
    info->state = state;
}

int zefReader_frameIsVideo(const FrameInfo* info) { return frame_kind_of(info) == FRAME_KIND_VIDEO; }

int zefReader_frameIsAudio(const FrameInfo* info) { return frame_kind_of(info) == FRAME_KIND_AUDIO; }

int zefReader_getFrameSubType(const FrameInfo* info) {
    if (!info) return -1;
    switch (frame_kind_of(info)) {
        case FRAME_KIND_VIDEO: {
            if (!info->buffer) return -1;
            // Only the two words needed are read: the buffer may be small.
            if (info->buffer_size < 16) return 1000;
            uint32_t version;
            int32_t vid_format;
            std::memcpy(&version, info->buffer + offsetof(PicHeader, version), 4);
            std::memcpy(&vid_format, info->buffer + offsetof(PicHeader, vid_format), 4);
            // Another version gives 1000, as does a buffer too short for both words; no buffer at
            // all gives -1.
            return version == ZEF_PIC_VERSION ? vid_format : 1000;
        }
        case FRAME_KIND_AUDIO: {
            if (!info->buffer || info->buffer_size < 8) return -1;
            uint32_t mode;
            std::memcpy(&mode, info->buffer + offsetof(AudHeader, mode), 4);
            return static_cast<int>(mode);
        }
        default:
            // A picture of vid_format 0 also returns 0, so this number alone does not tell the
            // kind.
            return 0;
    }
}

int zefReader_getPicStructSize(void) { return static_cast<int>(sizeof(PicHeader)); }

int zefReader_getAudStructSize(void) { return static_cast<int>(sizeof(AudHeader)); }

}  // extern "C"
