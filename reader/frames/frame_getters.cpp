// What a session reports about the frame just loaded: its camera, picture
// size, UTC offset, date and title, and the time between two frames. Each
// reads the header at the start of the caller's buffer, so each first makes
// sure the buffer is large enough to hold one.
#include <cstring>
#include <ctime>

#include "zefreader.h"

namespace {

// The PicHeader at the start of info's buffer, or null when there is none
// to read.
const PicHeader* buffer_header(const FrameInfo* info) {
    if (!info || !info->buffer || info->buffer_size < static_cast<int>(sizeof(PicHeader))) return nullptr;
    return reinterpret_cast<const PicHeader*>(info->buffer);
}

size_t title_length(const PicHeader* pic) { return strnlen(pic->title, sizeof pic->title); }

int write_text(char* dst, int capacity, const char* src, size_t n) {
    if (n > static_cast<size_t>(capacity - 1)) n = static_cast<size_t>(capacity - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return static_cast<int>(n);
}

// Milliseconds from (s0, ms0) to (s1, ms1), or 0 when either time is unset
// or the earlier one is after the later. The milliseconds count as 16-bit
// values, as the recorder keeps them.
int delay_ms(uint32_t s1, int32_t ms1, uint32_t s0, int32_t ms0) {
    if (s0 == 0 || s1 == 0 || s0 > s1) return 0;
    uint32_t d = (s1 - s0) * 1000u + static_cast<uint16_t>(ms1) - static_cast<uint16_t>(ms0);
    return static_cast<int>(d);
}

}  // namespace

extern "C" {

int zefReader_getCamera(const FrameInfo* info, char* dst, int capacity) {
    const PicHeader* pic = buffer_header(info);
    if (!pic) return -1;
    size_t n = title_length(pic);
    if (dst && capacity > 0 && n < static_cast<size_t>(capacity)) write_text(dst, capacity, pic->title, n);
    return pic->cam;
}

const FrameInfo* zefReader_getFrameSize(const FrameInfo* info, int* width, int* height) {
    const PicHeader* pic = buffer_header(info);
    if (!pic) return nullptr;
    if (width) *width = pic->format.target_pixels;
    if (height) *height = pic->format.target_lines;
    return info;
}

int zefReader_getUTCOffset(const FrameInfo* info) {
    const PicHeader* pic = buffer_header(info);
    return pic ? pic->utc_offset : 0;
}

int zefReader_getStreamDate(const FrameInfo* info, char* dst, int capacity) {
    if (!info || !dst || capacity <= 0) return 0;
    int32_t t = static_cast<int32_t>(info->image_time ? info->image_time : info->index_time);
    if (t <= 0) return write_text(dst, capacity, "", 0);
    time_t when = t;
    struct tm utc;
    char text[64];
    if (!gmtime_r(&when, &utc)) return write_text(dst, capacity, "", 0);
    size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%MZ", &utc);
    return write_text(dst, capacity, text, n);
}

int zefReader_getStreamName(const uint8_t* header, int length, char* dst, int capacity) {
    if (!dst || capacity <= 0) return 0;
    if (!header || length < static_cast<int>(sizeof(PicHeader))) return write_text(dst, capacity, "", 0);
    const PicHeader* pic = reinterpret_cast<const PicHeader*>(header);
    size_t n = title_length(pic);
    if (n >= static_cast<size_t>(capacity)) return write_text(dst, capacity, "", 0);
    return write_text(dst, capacity, pic->title, n);
}

int zefReader_getImageDelayTime(const FrameInfo* later, const FrameInfo* earlier) {
    if (!later || !earlier) return 0;
    return delay_ms(later->image_time, later->image_ms, earlier->image_time, earlier->image_ms);
}

int zefReader_getIndexDelayTime(const FrameInfo* later, const FrameInfo* earlier) {
    if (!later || !earlier) return 0;
    return delay_ms(later->index_time, later->index_ms, earlier->index_time, earlier->index_ms);
}

}  // extern "C"
