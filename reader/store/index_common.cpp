// Shared pieces of the index layouts.
#include "store/index_common.h"

#include <cstdio>
#include <string>

#include "store/record_length.h"

namespace index_common {

// Turns raw frame records into the values the index layouts store, and supplies the time key and
// compare that order their entries. A caller classifies the record first, since a video or audio
// result proves that its header fits; it then copies the header out and derives length, flags and
// text from it. The mask and frame-number readers work on the view video_text returns, which
// points into the record and is valid only as long as the record is. The functions share no state.
RecordKind record_kind(const uint8_t* record, int length, uint32_t* version) {
    uint32_t v = 0;
    if (record && length >= 4) v = get_u32(record);
    *version = v;
    if ((v == ZEF_PIC_VERSION || v == ZEF_PIC_VERSION_TEXT) && length >= static_cast<int>(sizeof(PicHeader)))
        return RECORD_VIDEO;
    if (v == ZEF_AUD_VERSION && length >= static_cast<int>(sizeof(AudHeader))) return RECORD_AUDIO;
    if (v == ZEF_LAYOUT_MAGIC && length >= static_cast<int>(sizeof(LayoutHeader))) return RECORD_LAYOUT;
    return RECORD_OTHER;
}

uint32_t video_record_length(const PicHeader& pic, const uint8_t* record, int length) {
    const int64_t end = video_record_extent(pic, record, length);
    // An entry never describes more than the record it was made for: a block
    // whose stored length overstates the record ends with the record.
    if (end < 0 || end > length) return static_cast<uint32_t>(length);
    return static_cast<uint32_t>(end);
}

Text video_text(const PicHeader& pic, const uint8_t* record, int length) {
    const size_t begin = sizeof(PicHeader);
    size_t end = begin + pic.start_offset;
    // The text length comes from the header, so it is cut at the record's end: with a 168-byte
    // header, 100 bytes announced and a 200-byte record, 32 remain.
    if (end > static_cast<size_t>(length)) end = static_cast<size_t>(length);
    const char* p = reinterpret_cast<const char*>(record + begin);
    size_t n = end > begin ? end - begin : 0;
    const void* zero = std::memchr(p, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const char*>(zero) - p);
    return {p, n};
}

const char* text_find(const Text& t, const char* word) {
    const size_t w = std::strlen(word);
    // Written as a sum because t.n - w would wrap to a huge value when the text is shorter than
    // the word.
    for (size_t i = 0; i + w <= t.n; ++i)
        if (std::memcmp(t.p + i, word, w) == 0) return t.p + i;
    return nullptr;
}

namespace {

// One hexadecimal digit as the recorder's firmware reads it: '0'..'9' and
// 'A'..'F'; other characters give what the same arithmetic gives.
int hex_digit(char c) {
    // No input is rejected: 'A' gives 10, but 'a' gives 42 and '/' gives -1.
    int v = static_cast<unsigned char>(c) - 48;
    return v <= 9 ? v : static_cast<unsigned char>(c) - 55;
}

size_t remaining(const Text& t, const char* at) { return t.n - static_cast<size_t>(at - t.p); }

}  // namespace

void actmask_fixed(const Text& t, uint16_t mask[16]) {
    for (int k = 0; k < 16; ++k) mask[k] = 0;
    const char* a = text_find(t, "Actmask:");
    if (!a) return;
    const size_t left = remaining(t, a);
    for (int k = 0; k < 16; ++k) {
        // "Actmask:0x" is 10 characters and each further group adds 7 (four digits, a comma,
        // "0x"), so group 1 starts at 17.
        const size_t at = 10 + 7 * static_cast<size_t>(k);
        // A group cut off by the end of the text stops the loop; it and the later ones keep the 0
        // set above.
        if (at + 4 > left) break;
        unsigned v = static_cast<unsigned>(hex_digit(a[at])) * 4096 | static_cast<unsigned>(hex_digit(a[at + 1])) * 256 |
                     static_cast<unsigned>(hex_digit(a[at + 2])) * 16 | static_cast<unsigned>(hex_digit(a[at + 3]));
        mask[k] = static_cast<uint16_t>(v);
    }
}

uint32_t framenum_fixed(const Text& t) {
    const char* f = text_find(t, "FrameNum:");
    // Nine characters of word, one separator and eight digits make 18; "FrameNum: 00001234" gives
    // 1234. Neither separator nor digits are checked.
    if (!f || remaining(t, f) < 18) return 0;
    uint32_t n = 0;
    for (int i = 10; i < 18; ++i) n = n * 10 + static_cast<uint32_t>(static_cast<unsigned char>(f[i]) - 48);
    return n;
}

void actmask_scanned(const Text& t, uint16_t mask[16]) {
    for (int k = 0; k < 16; ++k) mask[k] = 0;
    const char* a = text_find(t, "Actmask:");
    if (!a) return;
    const std::string s(a, remaining(t, a));  // zero-terminated copy for sscanf
    unsigned short v[16];
    int got = std::sscanf(s.c_str(),
                          "Actmask:0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,0x%hx,"
                          "0x%hx,0x%hx,0x%hx",
                          &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                          &v[13], &v[14], &v[15]);
    // With fewer matches part of v is uninitialised, so nothing is copied and the mask stays zero.
    if (got != 16) return;
    for (int k = 0; k < 16; ++k) mask[k] = v[k];
}

uint32_t framenum_scanned(const Text& t) {
    const char* f = text_find(t, "FrameNum:");
    if (!f) return 0;
    const std::string s(f, remaining(t, f));
    unsigned n = 0;
    // Unlike the fixed read, this takes any number of digits and any amount of white space, even
    // none, before them.
    if (std::sscanf(s.c_str(), "FrameNum: %u", &n) != 1) return 0;
    return n;
}

uint32_t legacy_video_flags(const PicHeader& pic, bool extended) {
    uint32_t f = 0;
    if (pic.alarm[0] != 0) f |= FLAG_ALARM;
    // Status 0xA8 gives 0x109 when extended (alarm, 0x08 and 0x100) but only 0x08 otherwise, if no
    // alarm byte or video format adds a bit.
    if (extended && (pic.status & 0x80)) f |= FLAG_ALARM;
    if (pic.status & 0x08) f |= 0x08;
    if (pic.vid_format == 3) f |= 0x20;
    if (pic.vid_format == 2) f |= 0x40;
    if (extended) {
        if (pic.status & 0x20) f |= 0x100;
        if (pic.status & 0x40) f |= 0x200;
    }
    return f;
}

uint64_t legacy_sort_key(const uint8_t* entry) {
    // The cast keeps the upper half of the result zero after the 32-bit wrap: time 4294967 with
    // 296 ms is exactly 2^32 and gives key 0.
    return static_cast<uint32_t>(get_u32(entry + 8) * 1000u + get_u16(entry + 12) % 1000u);
}

int legacy_compare(const uint8_t* a, const uint8_t* b) {
    // The wrapped difference keeps order across the wrap: key 5 against 0xFFFFFFF6 gives 15, so a
    // sorts after b.
    uint32_t d = static_cast<uint32_t>(legacy_sort_key(a)) - static_cast<uint32_t>(legacy_sort_key(b));
    return static_cast<int32_t>(d);
}

int common_info(const uint8_t* entry, uint32_t* size, uint32_t* time) {
    if (size) *size = get_u32(entry + 4);
    if (time) *time = get_u32(entry + 8);
    return static_cast<int>(get_u32(entry));
}

// Fills the load_fixup slot, so that callers can run it without a null test.
void no_load_fixup(uint8_t*) {}

}  // namespace index_common
