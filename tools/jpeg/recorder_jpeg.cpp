/*
 * Scales the reference quantisation tables by a quality factor, cuts the bare entropy-coded scan
 * out of a JPEG and turns libjpeg's fatal errors into a longjmp. The three jobs share no state;
 * for the last one the caller owns the trap, which must live as long as libjpeg uses it.
 */
#include "recorder_jpeg.h"

namespace zefjpeg {
namespace {

const unsigned int LUMINANCE[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
};
const unsigned int CHROMINANCE[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
};

void scale_table(const unsigned int* reference, int factor, unsigned int* out) {
    for (int i = 0; i < 64; ++i) {
        // Adding 25, half the divisor, rounds to nearest: 16 at factor 20 gives 345 / 50 = 6, and
        // factor 50 returns the reference unchanged.
        long v = (static_cast<long>(reference[i]) * factor + 25) / 50;
        // A zero step could not be divided by, and 255 is the most an 8-bit table entry holds. At
        // factor 1 a reference of 10 gives 0, raised to 1.
        out[i] = static_cast<unsigned int>(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

void on_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1); }
void on_output_message(j_common_ptr) {}

}  // namespace

void recorder_quant_tables(int factor, unsigned int luminance[64], unsigned int chrominance[64]) {
    scale_table(LUMINANCE, factor, luminance);
    scale_table(CHROMINANCE, factor, chrominance);
}

std::vector<uint8_t> scan_of(const std::vector<uint8_t>& jpeg) {
    const size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    size_t k = 2;
    bool found_scan = false;
    // Marker segments up to and including the start-of-scan header.
    while (!found_scan && k + 4 <= n) {
        if (jpeg[k] != 0xFF) return {};
        const uint8_t marker = jpeg[k + 1];
        if (marker == 0xFF) {  // fill byte
            ++k;
            continue;
        }
        const size_t length = static_cast<size_t>(jpeg[k + 2]) << 8 | jpeg[k + 3];
        if (length < 2 || k + 2 + length > n) return {};
        // The length counts its own two bytes but not the marker's, so a segment of length 16
        // moves k by 18.
        k += 2 + length;
        found_scan = marker == 0xDA;
    }
    if (!found_scan) return {};
    // In the entropy-coded data FF is followed by 00 (stuffing) or a restart
    // marker; anything else ends the scan.
    for (size_t i = k; i + 1 < n; ++i) {
        if (jpeg[i] != 0xFF) continue;
        const uint8_t next = jpeg[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            ++i;
            continue;
        }
        return std::vector<uint8_t>(jpeg.begin() + static_cast<long>(k), jpeg.begin() + static_cast<long>(i));
    }
    // No marker ended the scan, so a picture cut off early yields nothing instead of a partial
    // scan.
    return {};
}

// The returned pointer is &trap.pub, meant for cinfo.err; on_error_exit casts it back to the trap.
jpeg_error_mgr* quiet_errors(ErrorTrap& trap) {
    jpeg_error_mgr* err = jpeg_std_error(&trap.pub);
    err->error_exit = on_error_exit;
    err->output_message = on_output_message;
    return err;
}

}  // namespace zefjpeg
