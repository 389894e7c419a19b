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

void too_large(FrameWire& wire, const PicHeader& pic, size_t need, size_t room) {
    log_message(LOG_WARNING, "SERVER: frame of camera %d not sent, %zu bytes do not fit in %zu\n", pic.cam, need,
                room);
    wire.status = FrameBuild::too_large;
    wire.head_length = 0;
    wire.body_length = 0;
}

void build_jpeg(const FrameInfo* info, const DisplaySettings* s, const PicHeader& pic, FrameWire& wire) {
    const size_t buffer_size = static_cast<size_t>(info->buffer_size);
    const uint8_t* picture = info->data;
    if (pic.size < 0 || !picture || picture < info->buffer ||
        static_cast<size_t>(picture - info->buffer) > buffer_size ||
        static_cast<size_t>(pic.size) > buffer_size - static_cast<size_t>(picture - info->buffer)) {
        return too_large(wire, pic, static_cast<size_t>(pic.size < 0 ? 0 : pic.size), buffer_size);
    }
    char* head = reinterpret_cast<char*>(wire.head);
    const size_t room = sizeof wire.head;
    int n = 0;
    if (s->multipart) {
        n += std::snprintf(head + n, room - n, "\n--" ZEF_PUSH_BOUNDARY "\nHTTP/1.0 200 Document follows\r\nServer: %s\r\n",
                           PUSH_SERVER_NAME);
    }
    n += std::snprintf(head + n, room - n, "Content-type: %s\r\n", PUSH_JPEG_TYPE);
    if (pic.size > 0) n += std::snprintf(head + n, room - n, "Content-length: %d\r\n", pic.size);
    n += std::snprintf(head + n, room - n, "\r\n");
    wire.head_length = static_cast<size_t>(n);
    wire.body = picture;
    wire.body_length = static_cast<size_t>(pic.size);
}

void build_mp4(FrameInfo* info, const DisplaySettings* s, int first, PicHeader pic, FrameWire& wire) {
    const int code = transmit_code(pic.vid_format);
    if (code < 0) {
        log_message(LOG_ERROR, "Bad vid_format for MP4 (%d)\n", pic.vid_format);
        wire.status = FrameBuild::unframeable;
        return;
    }
    const size_t buffer_size = static_cast<size_t>(info->buffer_size);
    const size_t payload_at = PIC + pic.start_offset;
    if (pic.size < 0 || pic.start_offset > buffer_size || payload_at + static_cast<size_t>(pic.size) > buffer_size)
        return too_large(wire, pic, payload_at + static_cast<size_t>(pic.size < 0 ? 0 : pic.size), buffer_size);
    const size_t record = payload_at + static_cast<size_t>(pic.size);

    // A stream must open with a sequence header; key pictures that lack one
    // get it inserted behind the text block, which needs room in the buffer.
    const bool insert = first && (pic.vid_format == 3 || pic.vid_format == 5) &&
                        (pic.size < 4 || std::memcmp(info->buffer + payload_at, SEQUENCE_START, 4) != 0);
    const size_t grow = insert ? ZEF_START_OF_SEQUENCE_ROOM : 0;
    if (record + grow > buffer_size) return too_large(wire, pic, record + grow, buffer_size);
    if (s->txmode == TXMODE_NONE) return;

    if (insert && zefReader_add_start_of_sequence(reinterpret_cast<PicHeader*>(info->buffer)) > 0)
        std::memcpy(&pic, info->buffer, PIC);
    const uint8_t cam_byte = static_cast<uint8_t>(pic.cam - 1);
    const size_t size = static_cast<size_t>(pic.size);
    uint8_t* out = wire.head;

    if (s->txmode == TXMODE_MINIMAL) {
        out[0] = CODE_MINIMAL_PREFIX;
        out[1] = cam_byte;
        put_be32(out + 2, static_cast<uint32_t>(size + 6));
        put_be32(out + 6, pic.session_time);
        put_be16(out + 10, static_cast<uint16_t>(pic.milliseconds));
        wire.head_length = MINIMAL_PREFIX;
        wire.body = info->buffer + PIC + pic.start_offset;
        wire.body_length = size;
        return;
    }
    const size_t length = PIC + pic.start_offset + size;
    out[0] = static_cast<uint8_t>(code);
    out[1] = cam_byte;
    put_be32(out + 2, static_cast<uint32_t>(length));
    // The record goes out as stored, its header in network byte order; the
    // swap is made on a copy, so the frame in the buffer stays as loaded.
    std::memcpy(out + BINARY_PREFIX, info->buffer, PIC);
    header_to_big_endian(out + BINARY_PREFIX);
    wire.head_length = BINARY_PREFIX + PIC;
    wire.body = info->buffer + PIC;
    wire.body_length = length - PIC;
}

}  // namespace

void frame_build(FrameInfo* info, DisplaySettings* settings, int first, FrameWire& wire) {
    wire = FrameWire();
    if (!info || !settings || !info->buffer || info->buffer_size < static_cast<int32_t>(PIC)) return;
    PicHeader pic;
    std::memcpy(&pic, info->buffer, PIC);
    if (pic.version != ZEF_PIC_VERSION) return;
    switch (settings->format) {
        case FORMAT_JFIF:
        case FORMAT_JPEG:
            return build_jpeg(info, settings, pic, wire);
        case FORMAT_MP4:
            return build_mp4(info, settings, first, pic, wire);
        default:
            return;  // kx and asf have no wire form here
    }
}

extern "C" int zefReader_createFrame(FrameInfo* info, DisplaySettings* settings, int first, uint8_t* out) {
    if (!out) return 0;
    FrameWire wire;
    frame_build(info, settings, first, wire);
    if (wire.status != FrameBuild::built) return -1;
    // The caller's area holds ZEF_SEND_AREA_SIZE bytes.
    if (wire.length() > ZEF_SEND_AREA_SIZE) {
        PicHeader pic;
        std::memcpy(&pic, info->buffer, PIC);
        too_large(wire, pic, wire.length(), ZEF_SEND_AREA_SIZE);
        return -1;
    }
    std::memcpy(out, wire.head, wire.head_length);
    if (wire.body_length > 0) std::memcpy(out + wire.head_length, wire.body, wire.body_length);
    return static_cast<int>(wire.length());
}
