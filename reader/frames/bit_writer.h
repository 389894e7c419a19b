// A most-significant-bit-first bit writer for building stream headers: bits
// gather in a 32-bit accumulator, full words go big-endian into a 64-byte
// staging area, and the staging area is handed in 64-byte pieces to a
// bounded output area.
#pragma once

#include <cstdint>

constexpr int BIT_WRITER_STAGING_SIZE = 64;

struct BitWriter {
    uint32_t accumulator = 0;  // bits held, from the top down
    int free_bits = 32;        // 32 when the accumulator is empty
    uint8_t staging[BIT_WRITER_STAGING_SIZE] = {};
    int staged = 0;            // bytes in staging
    uint8_t* output = nullptr; // the output area, owned by the caller
    int output_capacity = 0;
    int output_fill = 0;       // bytes handed to the output so far
};

// Starts a writer on the caller's output area of `capacity` bytes.
void bit_writer_init(BitWriter* w, uint8_t* output, int capacity);
// Appends the low n bits of value (1 <= n <= 32), most significant first.
void bit_writer_put(BitWriter* w, uint32_t value, int n);
// Pads with zero bits up to the next byte boundary.
void bit_writer_align(BitWriter* w);
// Writes the partly filled accumulator out as a whole word (unused low bits
// zero) and hands every staged byte to the output. Returns the output's fill.
int bit_writer_flush(BitWriter* w);
