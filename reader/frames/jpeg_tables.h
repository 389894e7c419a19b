// The fixed tables of a rebuilt JPEG header: the quantisation rows of every
// quality factor and the standard Huffman tables.
#pragma once

#include <cstdint>

// Quality factors that have quantisation rows.
constexpr int JPEG_FACTOR_MIN = 1;
constexpr int JPEG_FACTOR_MAX = 255;

// The 64 luminance (chroma false) or chrominance (chroma true) quantisation
// values of `factor`, in zig-zag order as a DQT segment carries them. The
// factor is clamped into JPEG_FACTOR_MIN..JPEG_FACTOR_MAX. The rows are
// computed on the first call (thread-safe) and live as long as the library.
const uint8_t* jpeg_quant_row(int factor, bool chroma);

// The four DHT segments of the standard Huffman tables, markers included:
// luminance DC, luminance AC, chrominance DC, chrominance AC.
constexpr int JPEG_HUFFMAN_SEGMENTS_SIZE = 432;
extern const uint8_t JPEG_HUFFMAN_SEGMENTS[JPEG_HUFFMAN_SEGMENTS_SIZE];
