// The text that opens a stream: the multipart content type for JPEG server
// push, or for MPEG-4 the binary stream's content type with the picture
// facts and a first record carrying the same facts.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "server/framing.h"
#include "services/log.h"

namespace {

constexpr uint8_t FORMAT_JFIF = 0;
constexpr uint8_t FORMAT_MP4 = 4;
constexpr uint8_t CODE_STREAM_HEADER = 9;
constexpr char SITE_ID[] = "Here";

struct ResolutionName {
    const char* code;  // leading characters of PicHeader::res, upper case
    const char* name;
};

// Codes without a size class of their own ("REC": as recorded, "HI", "MED",
// "LO": quality steps) are passed on under their own name.
constexpr ResolutionName RESOLUTION_NAMES[] = {
    {"4CF", "4CIF"}, {"2CF", "2CIF"}, {"CIF", "CIF"},   {"QCF", "QCIF"}, {"VGA", "VGA"}, {"SVG", "SVGA"},
    {"XGA", "UXGA"}, {"QVG", "QVGA"}, {"Q2V", "Q2VGA"}, {"REC", "REC"},  {"HI", "HI"},   {"MED", "MED"},
    {"LO", "LO"},
};

const char* resolution_name(const PicHeader& pic) {
    char res[sizeof pic.res];
    for (size_t i = 0; i < sizeof res; ++i) res[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pic.res[i])));
    for (const ResolutionName& r : RESOLUTION_NAMES) {
        if (std::strncmp(res, r.code, std::strlen(r.code)) == 0) return r.name;
    }
    return "CIF";
}

bool compression_known(int vid_format) { return (vid_format >= 0 && vid_format <= 5) || vid_format == 7 || vid_format == 8; }

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

int mp4_header(const PicHeader& pic, uint8_t* out, size_t capacity) {
    if (!compression_known(pic.vid_format)) log_message(LOG_DEBUG, "COMMON_COMPRESS: Bad vid_format %d\n", pic.vid_format);
    char locale[sizeof pic.locale + 1] = {};
    std::memcpy(locale, pic.locale, sizeof pic.locale);
    char text[512];
    int t = std::snprintf(text, sizeof text,
                          "Content-type: %s ; resolution=%s (%dx%d); compression=%s;rate=%d kbps per camera; "
                          "utc_offset=%d; locale=%s; site_id=%s\r\n\r\n",
                          PUSH_BINARY_TYPE, resolution_name(pic), pic.format.target_pixels, pic.format.target_lines,
                          pic.vid_format > 2 ? "MPEG4" : "JPEG", pic.target_size / 1024, pic.utc_offset, locale,
                          SITE_ID);
    char facts[128];
    int f = std::snprintf(facts, sizeof facts, "(JPEG)TARGSIZE %d:(MPEG)BITRATE %d;IMAGESIZE %d,%d:%d,%d;", 0,
                          pic.target_size, 0, 0, pic.format.target_pixels, pic.format.target_lines);
    if (t < 0 || f < 0 || static_cast<size_t>(t) >= sizeof text || static_cast<size_t>(f) >= sizeof facts) return 0;
    // The record: 9, camera, length, then a NUL and the facts (the length
    // counts the NUL).
    const size_t record = 1 + static_cast<size_t>(f);
    const size_t total = static_cast<size_t>(t) + 6 + record;
    if (total > capacity) return 0;
    std::memcpy(out, text, static_cast<size_t>(t));
    uint8_t* r = out + t;
    r[0] = CODE_STREAM_HEADER;
    r[1] = static_cast<uint8_t>(pic.cam - 1);
    put_be32(r + 2, static_cast<uint32_t>(record));
    r[6] = 0;
    std::memcpy(r + 7, facts, static_cast<size_t>(f));
    return static_cast<int>(total);
}

}  // namespace

int stream_header_build(const FrameInfo* info, const DisplaySettings* settings, uint8_t* out, size_t capacity) {
    if (!settings || !out) return 0;
    if (settings->format == FORMAT_JFIF) {
        if (!settings->multipart) return 0;  // a single picture needs no stream header
        int n = std::snprintf(reinterpret_cast<char*>(out), capacity, "Content-type: %s\r\n\r\n", PUSH_MULTIPART_TYPE);
        return n > 0 && static_cast<size_t>(n) < capacity ? n : 0;
    }
    if (settings->format == FORMAT_MP4) {
        if (!info || !info->buffer || info->buffer_size < static_cast<int32_t>(sizeof(PicHeader))) return 0;
        PicHeader pic;
        std::memcpy(&pic, info->buffer, sizeof pic);
        return mp4_header(pic, out, capacity);
    }
    log_message(LOG_ERROR, "Don't handle format %d yet", settings->format);
    return 0;
}
