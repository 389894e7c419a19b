// The library's state behind a FrameInfo: the open file and the bitmap
// frames waiting to be delivered.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "store/partition.h"

constexpr uint32_t READER_STATE_MARKER = 0x01030507;

// A bitmap taken from a picture's bitmap block, delivered as its own frame.
struct PendingBitmap {
    std::vector<uint8_t> bytes;  // copy of the bitmap (empty when it could not be copied)
    int32_t stream_id;           // stream of the picture that carried it
    uint32_t image_time;         // that picture's time
    int32_t image_ms;
};

struct ReaderState {
    PartitionContext* partition = nullptr;  // the open ZEF file (or a write context), or null
    uint32_t marker = 0;                    // READER_STATE_MARKER once initialised
    uint8_t loaded = 0;                     // 0 until a frame was read from the current position
    std::deque<PendingBitmap> pending;      // first in, first out

    // The frame the loader last put into the caller's buffer: the path it
    // took (a FrameKind), with the payload pointer and index flags it was
    // delivered with, so the kind queries answer for that frame only.
    uint8_t delivered_kind = 0;
    const uint8_t* delivered_data = nullptr;
    uint32_t delivered_flags = 0;
    // Records read from files by the loader (frames and time comparisons).
    uint32_t records_read = 0;
    // The channel of the current index entry, and per channel (modulo 64)
    // whether its last picture was a bare JPEG scan: a camera keeps its
    // coding, so its next picture is read with room left for the header
    // the loader puts in front of the scan.
    int32_t entry_channel = 0;
    uint64_t bare_scan_channels = 0;
};
