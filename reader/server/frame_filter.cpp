// Which loaded frames go out: the camera choice, and for MPEG-4 the key
// picture rule (a stream can only start at a key picture).
#include <cstring>

#include "server/framing.h"

namespace {

// The PicHeader at the start of the frame buffer, or false when the buffer
// cannot hold one.
bool read_pic(const FrameInfo* info, PicHeader& pic) {
    if (!info || !info->buffer || info->buffer_size < static_cast<int32_t>(sizeof(PicHeader))) return false;
    std::memcpy(&pic, info->buffer, sizeof pic);
    return true;
}

constexpr uint8_t FORMAT_MP4 = 4;

}  // namespace

bool pic_header_valid(const PicHeader& pic) {
    return pic.version == ZEF_PIC_VERSION && pic.cam >= 1 && pic.cam <= 32 &&
           static_cast<uint32_t>(pic.vid_format) <= 12;
}

extern "C" {

int zefReader_isIFrame(const FrameInfo* info) {
    if (!info || !zefReader_frameIsVideo(info)) return 1;
    PicHeader pic;
    if (!read_pic(info, pic)) return 1;
    switch (pic.vid_format) {
        case 3:
        case 5:
            return 2;
        case 7:
            return 10;
        case 2:
        case 4:
        case 8:
            return 0;
        default:
            return 1;
    }
}

int zefReader_isFrameTransmittable(int first, int load_result, const FrameInfo* info,
                                   const DisplaySettings* settings) {
    if (load_result <= 0 || !info || !settings || !zefReader_frameIsVideo(info)) return 0;
    PicHeader pic;
    if (!read_pic(info, pic) || !pic_header_valid(pic)) return 0;
    if (settings->seq != 0) {
        if ((settings->seq & static_cast<uint64_t>(static_cast<int64_t>(pic.cam))) == 0) return 0;
    } else if (pic.cam != settings->cam) {
        return 0;
    }
    if (settings->format != FORMAT_MP4) return 1;
    // A predicted picture cannot start a stream, and is left out altogether
    // when only key pictures are wanted.
    if (zefReader_isIFrame(info) == 0 && (settings->iframes_only || first)) return 0;
    return 1;
}

}  // extern "C"
