/*
 * Builds the bytes of one stored record at a time. Pictures and texts both start from header_for,
 * which fills in what the camera and the time decide, and the builders then add what is particular
 * to their kind. A caller makes a picture's text and bitmap blocks first, because the header,
 * written ahead of them, states the text's length and whether bitmaps follow. Each builder clears
 * its output before filling it, so one buffer can serve many records.
 */
#include "records.h"

#include <cstdio>
#include <cstring>

#include "zefreader.h"

namespace zefsynth {
namespace {

constexpr uint32_t STATUS_STATUS_TEXT = 0x08;
// A bitmap block follows the payload: 0x800 tells the index to measure it,
// 0x10000 tells the reader to read it.
constexpr uint32_t STATUS_BITMAP_BLOCK = 0x800 | 0x10000;
constexpr int BITMAP_W = 40, BITMAP_H = 30;
const char LOCALE[] = "en_GB";

void put_u32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Cuts at size - 1 bytes so that the last byte stays NUL: a 10-byte field keeps 9 bytes of a
// longer text. The size must be at least 1, or the subtraction wraps around.
void copy_text(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

PicHeader header_for(const CameraPlan& camera, int64_t time_ms, int utc_offset) {
    PicHeader h;
    // The struct is later copied out whole, so this also gives its padding bytes a fixed value.
    std::memset(&h, 0, sizeof h);
    h.version = ZEF_PIC_VERSION;
    h.cam = camera.cam;
    h.session_time = static_cast<uint32_t>(time_ms / 1000);
    h.milliseconds = static_cast<uint32_t>(time_ms % 1000);
    std::memcpy(h.res, camera.mpeg4 ? "MP4V" : "MJPG", 4);
    copy_text(h.title, sizeof h.title, camera.title);
    h.format.src_pixels = h.format.target_pixels = static_cast<uint16_t>(camera.width);
    h.format.src_lines = h.format.target_lines = static_cast<uint16_t>(camera.height);
    copy_text(h.locale, sizeof h.locale, LOCALE);
    h.utc_offset = utc_offset;
    return h;
}

void append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

std::vector<uint8_t> bitmap(const std::string& name, bool (*set)(int x, int y, int64_t arg), int64_t arg) {
    // "P4", a comment padded so that the name starts at byte 8 (where the
    // reader takes a bitmap's name from), the size, then the rows of bits.
    std::string head = "P4\n#    " + name + "\n" + std::to_string(BITMAP_W) + " " + std::to_string(BITMAP_H) + "\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < BITMAP_H; ++y)
        for (int x0 = 0; x0 < BITMAP_W; x0 += 8) {
            // The leftmost pixel is the highest bit: pixel 10 sets 0x20 in the second byte of its
            // row.
            uint8_t byte = 0;
            for (int bit = 0; bit < 8 && x0 + bit < BITMAP_W; ++bit)
                if (set(x0 + bit, y, arg)) byte |= static_cast<uint8_t>(0x80 >> bit);
            b.push_back(byte);
        }
    return b;
}

// Zones 1 to 4 are the quarters of the mask, counted row by row: zone 3 gives column 0 and row 1,
// the lower left. A higher zone matches no pixel.
bool in_zone(int x, int y, int64_t zone) {
    const int col = (zone - 1) % 2, row = static_cast<int>((zone - 1) / 2);
    return x / (BITMAP_W / 2) == col && y / (BITMAP_H / 2) == row;
}

// The column moves on every 250 ms and wraps after 10 s: t = 1000 sets column 4 in rows 10 to 29.
bool moving_cell(int x, int y, int64_t t) { return x == (t / 250) % BITMAP_W && y >= BITMAP_H / 3; }

}  // namespace

std::string alarm_field(int zone) { return "Motion zone " + std::to_string(zone); }

std::vector<uint8_t> picture_text_block(uint32_t frame_no, const AlarmPlan* alarm) {
    char text[256];
    int n = std::snprintf(text, sizeof text, "FrameNum: %08u Actmask:", frame_no);
    for (int g = 0; g < 16; ++g) {
        // The zone's group gets the top bit plus the low 12 bits of the frame number: zone 2 at
        // frame 5 makes the second group 0x8005.
        const unsigned v = alarm && alarm->zone - 1 == g ? 0x8000u | (frame_no & 0x0FFFu) : 0u;
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "0x%04X%s", v, g < 15 ? "," : "");
    }
    std::vector<uint8_t> block(text, text + n);
    // Pushing before testing guarantees one NUL even when the length is already a multiple of 4.
    // With an 8-digit frame number, 138 characters become 140 bytes.
    do block.push_back(0);
    while (block.size() % 4);
    return block;
}

std::vector<uint8_t> bitmap_block(int zone, int64_t t_ms) {
    const std::vector<uint8_t> bitmaps[BITMAPS_PER_BLOCK] = {
        bitmap("Motion zone " + std::to_string(zone), in_zone, zone),
        bitmap("Motion cells", moving_cell, t_ms),
    };
    // The total counts its own field, the count and the size list, 16 bytes for two bitmaps. Zone
    // 1 gives 16 + 178 + 177 = 371.
    size_t total = 8 + 4 * BITMAPS_PER_BLOCK;
    for (const auto& b : bitmaps) total += b.size();
    std::vector<uint8_t> block;
    put_u32(block, static_cast<uint32_t>(total));
    put_u32(block, BITMAPS_PER_BLOCK);
    for (const auto& b : bitmaps) put_u32(block, static_cast<uint32_t>(b.size()));
    for (const auto& b : bitmaps) block.insert(block.end(), b.begin(), b.end());
    return block;
}

void build_picture(const PictureRecord& r, std::vector<uint8_t>& out) {
    PicHeader h = header_for(*r.camera, r.time_ms, r.utc_offset);
    h.mode = r.camera->bare_scans ? 1u : 0u;
    h.vid_format = r.vid_format;
    h.start_offset = static_cast<uint32_t>(r.text->size());
    h.size = static_cast<int32_t>(r.payload->size());
    h.max_size = h.size;
    h.target_size = r.camera->width * r.camera->height / 4;
    h.factor = r.camera->factor;
    if (r.alarm) {
        copy_text(h.alarm, sizeof h.alarm, alarm_field(r.alarm->zone));
        // Zone 3 sets bit 2, the value 4; the shift needs a zone from 1 to 32.
        h.alm_bitmask = 1u << (r.alarm->zone - 1);
        h.alm_bitmask_hi = 1;  // the motion detector
    }
    if (!r.bitmaps->empty()) h.status |= STATUS_BITMAP_BLOCK;
    out.clear();
    append(out, &h, sizeof h);
    append(out, r.text->data(), r.text->size());
    append(out, r.payload->data(), r.payload->size());
    if (!r.bitmaps->empty()) {
        // Brings the bitmap block to a multiple of 4 from the payload's start: 10 bytes get 2
        // more, 12 get none. h.size leaves this padding out.
        out.resize(out.size() + (4 - r.payload->size() % 4) % 4, 0);
        append(out, r.bitmaps->data(), r.bitmaps->size());
    }
}

void build_audio(int channel, int mode, int64_t time_ms, const std::vector<uint8_t>& payload, std::vector<uint8_t>& out) {
    AudHeader h;
    std::memset(&h, 0, sizeof h);
    h.version = ZEF_AUD_VERSION;
    h.mode = static_cast<uint32_t>(mode);
    h.channel = channel;
    h.size = static_cast<int32_t>(payload.size());
    h.session_time = static_cast<uint32_t>(time_ms / 1000);
    h.milliseconds = static_cast<uint32_t>(time_ms % 1000);
    out.clear();
    append(out, &h, sizeof h);
    append(out, payload.data(), payload.size());
}

void build_text(const CameraPlan& camera, int64_t time_ms, int utc_offset, const std::string& alarm,
                bool status, const std::string& text, std::vector<uint8_t>& out) {
    PicHeader h = header_for(camera, time_ms, utc_offset);
    h.version = ZEF_PIC_VERSION_TEXT;
    h.vid_format = 0;
    copy_text(h.alarm, sizeof h.alarm, alarm);
    if (status) h.status = STATUS_STATUS_TEXT;
    h.size = static_cast<int32_t>(text.size() + 1);
    out.clear();
    append(out, &h, sizeof h);
    append(out, text.c_str(), text.size() + 1);
}

}  // namespace zefsynth
