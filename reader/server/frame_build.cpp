// The wire form of one video frame: a server-push JPEG part, or the binary
// MPEG-4 framing (a short prefix, then the record with its header in network
// byte order, or a minimal prefix and the bare payload).
#include <cstdio>
#include <cstring>

#include "server/framing.h"
#include "services/log.h"

namespace {

constexpr uint8_t FORMAT_JFIF = 0;
constexpr uint8_t FORMAT_JPEG = 2;
constexpr uint8_t FORMAT_MP4 = 4;
constexpr uint8_t TXMODE_NONE = 0;
constexpr uint8_t TXMODE_MINIMAL = 3;

constexpr uint8_t CODE_MINIMAL_PREFIX = 6;
constexpr size_t BINARY_PREFIX = 6;
constexpr size_t MINIMAL_PREFIX = 12;
constexpr size_t JPEG_PART_HEADER_AREA = 512;
constexpr size_t PIC = sizeof(PicHeader);
constexpr uint8_t SEQUENCE_START[4] = {0x00, 0x00, 0x01, 0xB0};

// Transmit code of an MPEG-4 picture in the binary framing, -1 for none.
int transmit_code(int vid_format) {
    switch (vid_format) {
        case 3:
        case 5:
            return 2;  // key picture
        case 2:
        case 4:
            return 3;  // predicted picture
        case 7:
            return 10;  // key picture, second coding
        case 8:
            return 11;  // predicted picture, second coding
        default:
            return -1;
    }
}

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void swap32_at(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    put_be32(p, v);
}

void swap16_at(uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    put_be16(p, v);
}

// Turns a copy of a PicHeader into the recorder's network form: every
// number big-endian, the character fields as they are.
void header_to_big_endian(uint8_t* h) {
    for (size_t off = 0; off <= offsetof(PicHeader, milliseconds); off += 4) swap32_at(h + off);
    for (size_t off = offsetof(PicHeader, format); off < offsetof(PicHeader, locale); off += 2) swap16_at(h + off);
    swap32_at(h + offsetof(PicHeader, utc_offset));
    swap32_at(h + offsetof(PicHeader, alm_bitmask));
}

FrameBuildResult built(size_t n) { return {FrameBuild::built, static_cast<int>(n)}; }
FrameBuildResult too_large(const PicHeader& pic, size_t need, size_t room) {
    log_message(LOG_WARNING, "SERVER: frame of camera %d not sent, %zu bytes do not fit in %zu\n", pic.cam, need,
                room);
    return {FrameBuild::too_large, 0};
}

FrameBuildResult build_jpeg(const FrameInfo* info, const DisplaySettings* s, const PicHeader& pic, uint8_t* out) {
    const size_t buffer_size = static_cast<size_t>(info->buffer_size);
    const uint8_t* picture = info->data;
    if (pic.size < 0 || !picture || picture < info->buffer ||
        static_cast<size_t>(picture - info->buffer) > buffer_size ||
        static_cast<size_t>(pic.size) > buffer_size - static_cast<size_t>(picture - info->buffer)) {
        return too_large(pic, static_cast<size_t>(pic.size < 0 ? 0 : pic.size), buffer_size);
    }
    char head[JPEG_PART_HEADER_AREA] = {};
    int n = 0;
    if (s->multipart) {
        n += std::snprintf(head + n, sizeof head - n,
                           "\n--" ZEF_PUSH_BOUNDARY "\nHTTP/1.0 200 Document follows\r\nServer: %s\r\n",
                           PUSH_SERVER_NAME);
    }
    n += std::snprintf(head + n, sizeof head - n, "Content-type: %s\r\n", PUSH_JPEG_TYPE);
    if (pic.size > 0) n += std::snprintf(head + n, sizeof head - n, "Content-length: %d\r\n", pic.size);
    n += std::snprintf(head + n, sizeof head - n, "\r\n");
    const size_t total = static_cast<size_t>(n) + static_cast<size_t>(pic.size);
    if (total > ZEF_SEND_AREA_SIZE) return too_large(pic, total, ZEF_SEND_AREA_SIZE);
    std::memcpy(out, head, static_cast<size_t>(n));
    if (pic.size > 0) std::memcpy(out + n, picture, static_cast<size_t>(pic.size));
    return built(total);
}

FrameBuildResult build_mp4(FrameInfo* info, const DisplaySettings* s, int first, PicHeader pic, uint8_t* out) {
    const int code = transmit_code(pic.vid_format);
    if (code < 0) {
        log_message(LOG_ERROR, "Bad vid_format for MP4 (%d)\n", pic.vid_format);
        return {FrameBuild::unframeable, -1};
    }
    const size_t buffer_size = static_cast<size_t>(info->buffer_size);
    const size_t payload_at = PIC + pic.start_offset;
    if (pic.size < 0 || pic.start_offset > buffer_size || payload_at + static_cast<size_t>(pic.size) > buffer_size)
        return too_large(pic, payload_at + static_cast<size_t>(pic.size < 0 ? 0 : pic.size), buffer_size);
    const size_t record = payload_at + static_cast<size_t>(pic.size);
    const uint8_t* payload = info->buffer + payload_at;

    // A stream must open with a sequence header; key pictures that lack one
    // get it inserted behind the text block, which needs room in the buffer.
    const bool insert = first && (pic.vid_format == 3 || pic.vid_format == 5) &&
                        (pic.size < 4 || std::memcmp(payload, SEQUENCE_START, 4) != 0);
    const size_t grow = insert ? ZEF_START_OF_SEQUENCE_ROOM : 0;
    if (record + grow > buffer_size) return too_large(pic, record + grow, buffer_size);
    const size_t wire = s->txmode == TXMODE_MINIMAL ? MINIMAL_PREFIX + pic.size + grow : BINARY_PREFIX + record + grow;
    if (s->txmode != TXMODE_NONE && wire > ZEF_SEND_AREA_SIZE) return too_large(pic, wire, ZEF_SEND_AREA_SIZE);

    if (insert && zefReader_add_start_of_sequence(reinterpret_cast<PicHeader*>(info->buffer)) > 0)
        std::memcpy(&pic, info->buffer, PIC);
    const uint8_t cam_byte = static_cast<uint8_t>(pic.cam - 1);
    const size_t size = static_cast<size_t>(pic.size);

    if (s->txmode == TXMODE_NONE) return built(0);
    if (s->txmode == TXMODE_MINIMAL) {
        out[0] = CODE_MINIMAL_PREFIX;
        out[1] = cam_byte;
        put_be32(out + 2, static_cast<uint32_t>(size + 6));
        put_be32(out + 6, pic.session_time);
        put_be16(out + 10, static_cast<uint16_t>(pic.milliseconds));
        std::memcpy(out + MINIMAL_PREFIX, payload, size);
        return built(MINIMAL_PREFIX + size);
    }
    const size_t length = PIC + pic.start_offset + size;
    out[0] = static_cast<uint8_t>(code);
    out[1] = cam_byte;
    put_be32(out + 2, static_cast<uint32_t>(length));
    // The record goes out as stored, its header in network byte order; the
    // swap is made on the copy, so the frame in the buffer stays as loaded.
    std::memcpy(out + BINARY_PREFIX, info->buffer, length);
    header_to_big_endian(out + BINARY_PREFIX);
    return built(BINARY_PREFIX + length);
}

}  // namespace

FrameBuildResult frame_build(FrameInfo* info, DisplaySettings* settings, int first, uint8_t* out) {
    if (!info || !settings || !out || !info->buffer || info->buffer_size < static_cast<int32_t>(PIC))
        return built(0);
    PicHeader pic;
    std::memcpy(&pic, info->buffer, PIC);
    if (pic.version != ZEF_PIC_VERSION) return built(0);
    switch (settings->format) {
        case FORMAT_JFIF:
        case FORMAT_JPEG:
            return build_jpeg(info, settings, pic, out);
        case FORMAT_MP4:
            return build_mp4(info, settings, first, pic, out);
        default:
            return built(0);  // kx and asf have no wire form here
    }
}

extern "C" int zefReader_createFrame(FrameInfo* info, DisplaySettings* settings, int first, uint8_t* out) {
    FrameBuildResult r = frame_build(info, settings, first, out);
    switch (r.status) {
        case FrameBuild::built:
            return r.length;
        case FrameBuild::unframeable:
        case FrameBuild::too_large:
            break;
    }
    return -1;
}
