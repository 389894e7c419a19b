// Record builders for tests: every byte of a stored frame made from code.
#include "support/frame_records.h"

#include <algorithm>
#include <cstring>

namespace zef_test {

namespace {

void append(Bytes& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void append_u32(Bytes& out, uint32_t v) {
    // Lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void copy_text(char* dst, size_t capacity, const std::string& text) {
    // Text that is too long is cut to leave room for the NUL: a field of 4 keeps "abc" of
    // "abcdef". The capacity must be at least 1, or the subtraction wraps round.
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

}  // namespace

Bytes make_video_record(const VideoSpec& recipe) {
    // Zeroed first, so fields not set here and the bytes behind short texts are the same in every
    // run.
    PicHeader h{};
    h.version = recipe.version;
    h.mode = recipe.mode;
    h.cam = recipe.cam;
    h.vid_format = recipe.vid_format;
    h.start_offset = static_cast<uint32_t>(recipe.text_block.size());
    // An override of 0 or more lets the header claim a size that differs from the payload really
    // appended, for tests of damaged records.
    h.size = recipe.size_override >= 0 ? recipe.size_override : static_cast<int32_t>(recipe.payload.size());
    h.max_size = h.size;
    h.factor = recipe.factor;
    h.status = recipe.status | (recipe.bitmap_block.empty() ? 0u : PIC_STATUS_BITMAP_BLOCK);
    h.session_time = recipe.session_time;
    h.milliseconds = recipe.milliseconds;
    std::memcpy(h.res, "ABCD", 4);
    copy_text(h.title, sizeof h.title, recipe.title);
    copy_text(h.alarm, sizeof h.alarm, recipe.alarm);
    h.format.src_pixels = h.format.target_pixels = recipe.width;
    h.format.src_lines = h.format.target_lines = recipe.height;
    copy_text(h.locale, sizeof h.locale, "en_GB");
    h.utc_offset = recipe.utc_offset;

    Bytes out;
    append(out, &h, sizeof h);
    append(out, recipe.text_block.data(), recipe.text_block.size());
    append(out, recipe.payload.data(), recipe.payload.size());
    while ((out.size() - sizeof h - recipe.text_block.size()) % 4 != 0) out.push_back(0);
    // The bitmap block starts at a multiple of four counted from the start of the payload: 5
    // payload bytes are followed by 3 zeros. The size in the header does not count them.
    append(out, recipe.bitmap_block.data(), recipe.bitmap_block.size());
    return out;
}

Bytes make_audio_record(const AudioSpec& recipe) {
    AudHeader h{};
    h.version = ZEF_AUD_VERSION;
    h.mode = recipe.mode;
    h.channel = recipe.channel;
    h.start_offset = recipe.gap;
    h.size = static_cast<int32_t>(recipe.payload.size());
    h.session_time = recipe.session_time;
    h.milliseconds = recipe.milliseconds;
    Bytes out;
    append(out, &h, sizeof h);
    // The gap is filled with 0xEE, so a reader that ignores start_offset gets bytes that stand out
    // from zeros.
    out.insert(out.end(), recipe.gap, 0xEE);
    append(out, recipe.payload.data(), recipe.payload.size());
    return out;
}

Bytes make_layout_record(int cam, uint32_t session_time, uint32_t milliseconds, const Bytes& payload) {
    LayoutHeader h{};
    h.magic = ZEF_LAYOUT_MAGIC;
    h.cam = cam;
    h.size = static_cast<int32_t>(payload.size());
    h.session_time = session_time;
    h.milliseconds = milliseconds;
    Bytes out;
    append(out, &h, sizeof h);
    append(out, payload.data(), payload.size());
    return out;
}

Bytes make_text_record(uint32_t version, int cam, int vid_format, uint32_t session_time, uint32_t milliseconds,
                       const std::string& text, const std::string& alarm) {
    VideoSpec recipe;
    recipe.version = version;
    recipe.cam = cam;
    recipe.vid_format = vid_format;
    recipe.session_time = session_time;
    recipe.milliseconds = milliseconds;
    recipe.alarm = alarm;
    recipe.payload.assign(text.begin(), text.end());
    // The NUL counts as payload: "ab" gives a size of 3, and the picture builder then adds one
    // zero to reach four bytes.
    recipe.payload.push_back(0);
    return make_video_record(recipe);
}

Bytes make_jpeg_payload(const std::vector<std::string>& comments, int scan_bytes, uint8_t seed) {
    Bytes out = {0xFF, 0xD8};
    // An APP0 segment first, so a comment is not simply the first segment.
    const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
    append(out, app0, sizeof app0);
    for (const std::string& c : comments) {
        // For "abc" the length is 3 + 1 + 2 = 6, stored high byte first. Two bytes hold at most
        // 65535, so a comment may have up to 65532 characters.
        size_t length = c.size() + 1 + 2;  // text, the byte that becomes NUL, the length field
        out.push_back(0xFF);
        out.push_back(0xFE);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
        append(out, c.data(), c.size());
        out.push_back('#');
    }
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0};
    append(out, sos, sizeof sos);
    for (int i = 0; i < scan_bytes; ++i) {
        uint8_t b = static_cast<uint8_t>(seed + i * 7);
        // 0xFF would start a marker inside the scan data, so it is replaced by zero. With seed 3
        // this happens at i = 36, where 3 + 252 is 255.
        out.push_back(b == 0xFF ? 0x00 : b);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

Bytes make_pbm(const std::string& name, int width, int height, uint8_t fill) {
    std::string head = "P4\n" + name + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    Bytes out(head.begin(), head.end());
    // Each row is padded to whole bytes: a width of 10 takes 2 bytes a row.
    out.insert(out.end(), static_cast<size_t>((width + 7) / 8) * height, fill);
    return out;
}

Bytes make_bitmap_block(const std::vector<Bytes>& bitmaps, int declared_count, int length_delta) {
    // Two bitmaps of 10 and 20 bytes give 8 + 8 + 30 = 46. declared_count and length_delta falsify
    // only the two leading words; the length table and the data still follow the real bitmaps.
    size_t total = 8 + 4 * bitmaps.size();
    for (const Bytes& b : bitmaps) total += b.size();
    Bytes out;
    append_u32(out, static_cast<uint32_t>(static_cast<int>(total) + length_delta));
    append_u32(out, static_cast<uint32_t>(declared_count >= 0 ? declared_count : static_cast<int>(bitmaps.size())));
    for (const Bytes& b : bitmaps) append_u32(out, static_cast<uint32_t>(b.size()));
    for (const Bytes& b : bitmaps) append(out, b.data(), b.size());
    return out;
}

int32_t bitmap_stream_id(const Bytes& pbm, int32_t picture_stream_id) {
    std::string name;
    // The name line starts at byte 3, behind "P4" and its newline, so its first five characters
    // are left out of the hash. Reading stops at the newline or after 127 characters.
    for (size_t i = 8; pbm.size() > 8 && i < pbm.size() && name.size() < 127; ++i) {
        if (pbm[i] == '\n') break;
        name.push_back(static_cast<char>(pbm[i]));
    }
    uint32_t h = 0;
    uint32_t m = static_cast<uint32_t>(picture_stream_id) * 65793u;
    for (char c : name) {
        // Unsigned arithmetic wraps by definition. The cast through signed char makes a byte such
        // as 0xE9 count as -23 on every platform. An empty name gives 0, and a single "A" gives 65
        // whatever the picture's id, as h is still 0 when first multiplied.
        h = h * m + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        m *= 378551u;
    }
    return static_cast<int32_t>(h);
}

}  // namespace zef_test
