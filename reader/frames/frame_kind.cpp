// Frame kinds from index flags and from the record bytes.
#include "frames/frame_kind.h"

#include <cstring>

#include "frames/reader_state.h"

FrameKind frame_kind_from_flags(uint32_t flags) {
    // Coding bits are tested before the audio bit, so flags 0x22 (0x20 and 0x2) mean video.
    if (flags == 0 || (flags & INDEX_FLAGS_VIDEO_CODING) != 0) return FRAME_KIND_VIDEO;
    if ((flags & INDEX_FLAG_AUDIO) != 0) return FRAME_KIND_AUDIO;
    return FRAME_KIND_OTHER;
}

bool picture_header_valid(const PicHeader& pic) {
    // The cast lets one comparison reject negative formats too: -1 becomes 4294967295, far above
    // 12.
    return pic.version == ZEF_PIC_VERSION && pic.cam >= 1 && pic.cam <= 32 &&
           static_cast<uint32_t>(pic.vid_format) <= 12;
}

bool record_is_jpeg_picture(const uint8_t* record, int64_t n) {
    if (!record || n < static_cast<int64_t>(sizeof(PicHeader))) return false;
    PicHeader pic;
    std::memcpy(&pic, record, sizeof pic);
    if (!picture_header_valid(pic) || (pic.vid_format != 0 && pic.vid_format != 1)) return false;
    // Summed in 64 bits so that a huge start_offset cannot wrap and pass the bound below, which
    // must hold before record[payload] is read.
    int64_t payload = static_cast<int64_t>(sizeof pic) + pic.start_offset;
    if (pic.size <= 0 || payload + pic.size > n) return false;
    // A bare scan has no FF D8 to look for until the loader rebuilds its header.
    if ((pic.mode & 1u) != 0) return true;
    return pic.size >= 2 && record[payload] == 0xFF && record[payload + 1] == 0xD8;
}

FrameKind frame_kind_of(const FrameInfo* info) {
    const ReaderState* state = info->state;
    // The loader's decision stands only while data and flags are as it left them; a pending
    // bitmap, for one, is delivered as video whatever its flags.
    if (state && state->delivered_kind != FRAME_KIND_NONE && info->data &&
        info->data == state->delivered_data && info->frame_flags == state->delivered_flags)
        return static_cast<FrameKind>(state->delivered_kind);
    FrameKind kind = frame_kind_from_flags(info->frame_flags);
    if (kind == FRAME_KIND_OTHER && info->buffer && record_is_jpeg_picture(info->buffer, info->buffer_size))
        return FRAME_KIND_VIDEO;
    return kind;
}
