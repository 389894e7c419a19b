// How many bytes a frame record occupies in the data section, from its own
// header. The writer stores exactly this many bytes and the index entry
// describes exactly them, so the two never disagree about where a record
// ends.
#pragma once

#include <cstdint>

#include "zefreader.h"

// PicHeader::status bits that put a block after the payload.
constexpr uint32_t PIC_STATUS_TRAILER = 0x10;           // a trailer, its length word after the padded payload
constexpr uint32_t PIC_STATUS_BITMAP_BLOCK = 0x800;     // a bitmap block (its length is stored with 0x10000)
constexpr uint32_t PIC_STATUS_BITMAP_LENGTH = 0x10000;  // the loader reads the bitmap block

// The length of a video record: header, text block and payload, and the
// block its status announces:
//  - 0x10: a trailer at 168 + start_offset + ((size + 64) & ~31), whose u32
//    L gives the record's end at that position + 4 + L;
//  - 0x10000 (with or without 0x800): the bitmap block after the payload's
//    padding, to its stored length. The loader reads the block whenever
//    0x10000 is set, so a record without it could not be read back;
//  - 0x800 alone: the payload and its padding (no block length is stored);
//  - otherwise 168 + start_offset + size.
// `available` is how many bytes of the record are at hand (no limit when
// negative). -1 when `size` is negative or a block's length word lies beyond
// what is at hand.
int64_t video_record_extent(const PicHeader& pic, const uint8_t* record, int64_t available);

// 28 + start_offset + size, or -1 for a negative size.
int64_t audio_record_extent(const AudHeader& aud);

// A camera or channel number (1-based, as records carry it) as the 0-based
// channel of the index and the masks. Any value read from a record is
// accepted: the subtraction wraps instead of overflowing.
inline int32_t channel_of_number(int32_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) - 1u);
}
