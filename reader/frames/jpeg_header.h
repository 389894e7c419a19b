// Rebuilding the header of a bare JPEG scan, and finding a JPEG's comment.
#pragma once

#include <cstdint>

#include "zefreader.h"

// The rebuilt header is always this long.
constexpr int JPEG_HEADER_SIZE = 623;

// Writes the JPEG header (SOI .. SOS) for the picture `pic` describes into
// dst: JPEG_HEADER_SIZE bytes, or 0 when capacity is too small. A factor
// outside 1..255 is clamped into that range.
int jpeg_build_header(const PicHeader* pic, uint8_t* dst, int capacity);

// The text of the last comment segment before the scan of the n bytes at p:
// a pointer into p (the segment's last byte is overwritten with NUL), a
// pointer to a constant empty text, or null. Never reads outside p[0..n-1].
char* jpeg_find_comment(uint8_t* p, int n);
