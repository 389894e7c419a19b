/*
 * Finds where a frame record ends from the sizes and status bits in its header, reading a stored
 * length word only where a trailer or bitmap block has one. The sums are made in 64 bits, so a
 * size near the 32-bit limit does not wrap.
 */
#include "store/record_length.h"

#include <cstring>

namespace {

bool word_at(const uint8_t* record, int64_t at, int64_t available, uint32_t* v) {
    if (available >= 0 && at + 4 > available) return false;
    std::memcpy(v, record + at, 4);
    return true;
}

}  // namespace

int64_t video_record_extent(const PicHeader& pic, const uint8_t* record, int64_t available) {
    if (pic.size < 0) return -1;
    const int64_t head = static_cast<int64_t>(sizeof(PicHeader)) + pic.start_offset;
    const int64_t size = pic.size;
    uint32_t block_length = 0;
    // Tested first, so the trailer decides the end even when bitmap bits are set too. For size 100
    // its length word is at head + 160.
    if (pic.status & PIC_STATUS_TRAILER) {
        const int64_t at = head + ((size + 64) & ~int64_t{31});
        if (!word_at(record, at, available, &block_length)) return -1;
        return at + 4 + block_length;
    }
    const int64_t padded = head + ((size + 3) & ~int64_t{3});
    if (pic.status & PIC_STATUS_BITMAP_LENGTH) {
        if (!word_at(record, padded, available, &block_length)) return -1;
        return padded + block_length;
    }
    if (pic.status & PIC_STATUS_BITMAP_BLOCK) return padded;
    return head + size;
}

int64_t audio_record_extent(const AudHeader& aud) {
    if (aud.size < 0) return -1;
    return static_cast<int64_t>(sizeof(AudHeader)) + aud.start_offset + aud.size;
}
