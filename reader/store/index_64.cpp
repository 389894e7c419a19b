// The 64-byte layout this library writes: offset, length, time (i32 at 8),
// channel (u32 at 12), flags (u32 at 16), utc offset and activity mask (20),
// frame number (56) and milliseconds (u16 at 60). Its messages carry the
// IDXACT2 prefix, like the recorders that introduced it.
#include "services/log.h"
#include "store/index_common.h"
#include "store/index_layout.h"

using namespace index_common;

namespace {

constexpr int ENTRY_SIZE = 64;

uint32_t video_flags(const PicHeader& pic) {
    const uint32_t s = pic.status;
    const int vf = pic.vid_format;
    uint32_t f = 0;
    if (pic.alarm[0] != 0) f |= 0x1;
    if (s & 0x08) f |= 0x8;
    if (vf == 3) f |= 0x20;
    if (vf == 2) f |= 0x40;
    f |= ((s >> 5) & 0x1F) << 8;  // status bits 5..9 -> flag bits 8..12
    if (vf == 5 || vf == 7) f |= 0x2000;
    if (vf == 4 || vf == 8) f |= 0x4000;
    if (s & 0x800) f |= 0x10000;
    if (vf == 9 || vf == 10) f |= 0x20000;
    if (vf == 11 || vf == 12) f |= 0x40000;
    return f;
}

void fill(uint8_t* e, uint32_t offset, uint32_t length, uint32_t time, uint32_t ms, int channel, uint32_t flags) {
    put_u32(e + 0, offset);
    put_u32(e + 4, length);
    put_u32(e + 8, time);
    put_u32(e + 12, static_cast<uint32_t>(channel));
    put_u32(e + 16, flags);
    put_u16(e + 60, static_cast<uint16_t>(ms % 1000));
}

void add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset) {
    uint32_t version;
    switch (record_kind(record, length, &version)) {
        case RECORD_VIDEO: {
            PicHeader pic;
            std::memcpy(&pic, record, sizeof pic);
            fill(e, offset, video_record_length(pic, record, length), pic.session_time, pic.milliseconds,
                 channel_of_number(pic.cam), video_flags(pic));
            const Text text = video_text(pic, record, length);
            uint16_t mask[16];
            actmask_fixed(text, mask);
            for (int k = 0; k < 16; ++k) put_u16(e + 22 + 2 * k, mask[k]);
            put_u32(e + 56, framenum_fixed(text));
            put_u16(e + 20, static_cast<uint16_t>(pic.utc_offset));
            return;
        }
        case RECORD_AUDIO: {
            AudHeader aud;
            std::memcpy(&aud, record, sizeof aud);
            fill(e, offset, sizeof(AudHeader) + aud.start_offset + static_cast<uint32_t>(aud.size), aud.session_time,
                 aud.milliseconds, channel_of_number(aud.channel), FLAG_AUDIO);
            std::memset(e + 22, 0, 32);
            return;
        }
        case RECORD_LAYOUT:
        case RECORD_OTHER: break;
    }
    log_message(LOG_DEBUG, "IDXACT2: Unknown data type -> version = 0x%08X\n", version);
}

int info(const uint8_t* e, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags,
         uint8_t* text_out) {
    if (channel) *channel = static_cast<int>(get_u32(e + 12));
    if (ms) *ms = get_u16(e + 60);
    if (flags) *flags = get_u32(e + 16);
    if (text_out && copy_mode == 0) std::memcpy(text_out, e + 20, 34);
    if (text_out && copy_mode == 1) std::memcpy(text_out, e + 56, 4);
    return common_info(e, size, time);
}

int32_t time_of(const uint8_t* e) { return static_cast<int32_t>(get_u32(e + 8)); }

int compare(const uint8_t* a, const uint8_t* b) {
    const int32_t ta = time_of(a), tb = time_of(b);
    if (ta != tb) return ta > tb ? 1 : -1;
    const uint16_t ma = get_u16(a + 60), mb = get_u16(b + 60);
    if (ma != mb) return ma > mb ? 1 : -1;
    return 0;
}

// Time and milliseconds in one unsigned key that orders as compare does.
uint64_t sort_key(const uint8_t* e) {
    const uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(time_of(e)) + 0x80000000LL);
    return t << 16 | get_u16(e + 60);
}

// The new entry stands at count-1; it moves down past every later entry, so
// entries of equal time stay in the order they were added. The writer's
// records arrive nearly always in time order, when nothing moves at all.
void insert(uint8_t* index, int count) {
    if (count < 2) return;
    uint8_t* last = index + static_cast<size_t>(count - 1) * ENTRY_SIZE;
    if (compare(last - ENTRY_SIZE, last) <= 0) return;
    int pos = count - 2;  // the candidate is later than the new entry
    while (pos > 0 && compare(index + static_cast<size_t>(pos - 1) * ENTRY_SIZE, last) > 0) --pos;
    uint8_t fresh[ENTRY_SIZE];
    std::memcpy(fresh, last, ENTRY_SIZE);
    uint8_t* at = index + static_cast<size_t>(pos) * ENTRY_SIZE;
    std::memmove(at + ENTRY_SIZE, at, static_cast<size_t>(count - 1 - pos) * ENTRY_SIZE);
    std::memcpy(at, fresh, ENTRY_SIZE);
}

int entry_size() { return ENTRY_SIZE; }

}  // namespace

extern const IndexOps index_64_ops = {
    add_entry, info, compare, no_load_fixup, entry_size, insert, sort_key, false, "IDXACT2",
};
