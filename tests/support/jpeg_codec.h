// A real JPEG codec (libjpeg) for tests: encode pictures the way a recorder
// stores them, cut them down to the bare scan, and decode the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zef_test {

// A baseline three-component YCbCr JPEG of a deterministic test picture
// (`seed` varies it) with the standard Huffman tables, the quantisation
// tables of the recorder's quality factor (reference x factor + 25) / 50,
// limited to 1..255, with factor clamped to 1..255), and the sampling a
// rebuilt header states: component 1 2x1 for vid_format 0, 2x2 for
// vid_format 1, components 2 and 3 1x1. No restart markers, no thumbnail.
// Empty on failure.
std::vector<uint8_t> encode_test_jpeg(int width, int height, int factor, int vid_format,
                                      unsigned seed = 0);

// The entropy-coded data of the first scan: the bytes after the start-of-scan
// header up to, not including, the marker that ends the scan (FF D9 for the
// pictures above). Empty when the bytes are not a JPEG with a scan.
std::vector<uint8_t> strip_to_scan(const std::vector<uint8_t>& jpeg);

// Decodes to 8-bit RGB, 3 bytes per pixel, rows top to bottom. False when
// libjpeg reports an error or any warning (corrupt or truncated data).
bool decode_jpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, int& width,
                 int& height);

}  // namespace zef_test
