// What the index layouts share: reading a frame record's header safely,
// the record length rules, the flag tables, the text header fields and the
// wrapped time key of the older layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/record_length.h"
#include "zefreader.h"

namespace index_common {

inline uint16_t get_u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t get_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void put_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

enum RecordKind { RECORD_VIDEO, RECORD_AUDIO, RECORD_LAYOUT, RECORD_OTHER };

// The kind of a record from its first word. A record too short to hold the
// header its first word announces counts as RECORD_OTHER, so no header field
// is ever read from outside the record.
RecordKind record_kind(const uint8_t* record, int length, uint32_t* version);

// The stored length of a video record of `length` bytes, by the rules of
// store/record_length.h, never more than `length`: a block length that would
// lie outside the record is not read, and then, like a length that
// overstates the record, the record's own length is used.
uint32_t video_record_length(const PicHeader& pic, const uint8_t* record, int length);

// The text block of a video record (after the 168-byte header), cut at the
// record's end and at the first zero byte.
struct Text {
    const char* p;
    size_t n;
};
Text video_text(const PicHeader& pic, const uint8_t* record, int length);
// Position of `word` in the text, or null.
const char* text_find(const Text& t, const char* word);

// Activity mask and frame number read at fixed character positions after
// "Actmask:" / "FrameNum:" (the 64-byte layout). Groups or digits that would
// lie beyond the end of the text read as 0.
void actmask_fixed(const Text& t, uint16_t mask[16]);
uint32_t framenum_fixed(const Text& t);
// The same read as text patterns (layouts 2 and 4): all 16 groups or none.
void actmask_scanned(const Text& t, uint16_t mask[16]);
uint32_t framenum_scanned(const Text& t);

// Flags of layouts 1..4 for a picture; `extended` adds the alarm-by-status
// bit and bits 8, 9 of layouts 2 and 4.
uint32_t legacy_video_flags(const PicHeader& pic, bool extended);
constexpr uint32_t FLAG_ALARM = 0x01;
constexpr uint32_t FLAG_AUDIO = 0x02;
constexpr uint32_t FLAG_LAYOUT = 0x80;

// Layouts 1..4: the entry's time key, time * 1000 + ms, wrapping in 32 bits,
// and the compare by its signed 32-bit difference.
uint64_t legacy_sort_key(const uint8_t* entry);
int legacy_compare(const uint8_t* a, const uint8_t* b);
// The values every layout keeps at the same place: offset 0, size 4, time 8.
int common_info(const uint8_t* entry, uint32_t* size, uint32_t* time);
void no_load_fixup(uint8_t* entry);

}  // namespace index_common
