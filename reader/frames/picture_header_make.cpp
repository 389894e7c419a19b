// Picture headers made for clients that write pictures, and a print of a
// frame's first times.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zefreader.h"

namespace {

constexpr size_t TITLE_KEPT = 30;  // the title field holds 30 characters and its NUL

}  // namespace

extern "C" {

PicHeader* zefReader_generatePicHeader(int32_t cam, int32_t vid_format, int32_t size, int64_t time_ms,
                                       const char* title, int32_t width, int32_t height, int32_t utc_offset) {
    PicHeader* pic = static_cast<PicHeader*>(std::calloc(1, sizeof(PicHeader)));
    if (!pic) return nullptr;
    pic->version = ZEF_PIC_VERSION;
    pic->cam = cam;
    pic->vid_format = vid_format;
    pic->size = size;
    pic->utc_offset = utc_offset;
    pic->session_time = static_cast<uint32_t>(time_ms / 1000);
    pic->milliseconds = static_cast<uint32_t>(time_ms % 1000);
    if (title) std::memcpy(pic->title, title, strnlen(title, TITLE_KEPT));
    pic->format.src_pixels = pic->format.target_pixels = static_cast<uint16_t>(width);
    pic->format.src_lines = pic->format.target_lines = static_cast<uint16_t>(height);
    return pic;
}

void zefReader_freePicHeader(PicHeader* pic) { std::free(pic); }

int zefReader_printFrameTimes(const FrameInfo* info) {
    if (!info) return -1;
    std::printf("First frame index time  = %lu\n", static_cast<unsigned long>(info->index_time));
    return std::printf("First frame image time  = %lu\n", static_cast<unsigned long>(info->image_time));
}

}  // extern "C"
