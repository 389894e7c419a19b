// The parts of a recorder's JPEG pictures that its encoders and readers
// outside the library agree on: the quantisation tables of a quality factor,
// the bare scan a recording stores, and libjpeg errors that return to the
// caller instead of ending the process.
#pragma once

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace zefjpeg {

// The tables of ITU-T T.81 Annex K (K.1 luminance, K.2 chrominance) scaled
// by the recorder's quality factor: (reference x factor + 25) / 50, limited
// to 1..255, in natural (row by row) order, the order libjpeg takes them in.
void recorder_quant_tables(int factor, unsigned int luminance[64], unsigned int chrominance[64]);

// The entropy-coded data of the first scan: the bytes after the
// start-of-scan header up to, not including, the marker that ends the scan.
// Empty when the bytes are not a JPEG with a scan.
std::vector<uint8_t> scan_of(const std::vector<uint8_t>& jpeg);

// libjpeg's fatal errors must not end the process, nor its warnings print:
// after quiet_errors(trap), a fatal error longjmps to trap.jump, which the
// caller sets with setjmp in its own frame before any libjpeg call.
struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
jpeg_error_mgr* quiet_errors(ErrorTrap& trap);

}  // namespace zefjpeg
