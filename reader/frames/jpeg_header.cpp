// Rebuilding the header of a bare JPEG scan from its PicHeader, and finding
// the comment text of a complete JPEG picture.
#include "frames/jpeg_header.h"

#include <cstring>

#include "frames/jpeg_tables.h"

namespace {

// Start of image, then the JFIF application segment: version 1.02, density
// in dots per centimetre (unit 2), 50 across and 25 down, no thumbnail.
const uint8_t SOI_AND_JFIF[] = {
    0xFF, 0xD8,                    // SOI
    0xFF, 0xE0, 0x00, 0x10,        // APP0, length 16
    0x4A, 0x46, 0x49, 0x46, 0x00,  // "JFIF\0"
    0x01, 0x02,                    // version 1.02
    0x02,                          // density unit: dots per centimetre
    0x00, 0x32, 0x00, 0x19,        // density 50 x 25
    0x00, 0x00,                    // no thumbnail
};

// A quantisation segment of one 8-bit table; the 64 values follow it.
const uint8_t DQT_LUMINANCE[] = {0xFF, 0xDB, 0x00, 0x43, 0x00};    // DQT, length 67, table 0
const uint8_t DQT_CHROMINANCE[] = {0xFF, 0xDB, 0x00, 0x43, 0x01};  // DQT, length 67, table 1

// Baseline start of frame; the height and width (16-bit big-endian) and the
// components follow.
const uint8_t SOF0_START[] = {0xFF, 0xC0, 0x00, 0x11, 0x08};  // SOF0, length 17, 8-bit samples

// Sampling of component 1 (luminance): 4:2:2 pictures have two blocks
// across, 4:2:0 pictures two across and two down.
constexpr uint8_t SAMPLING_422 = 0x21;
constexpr uint8_t SAMPLING_420 = 0x22;

// Start of scan over all three components, full spectrum, no successive
// approximation; the entropy-coded data comes next.
const uint8_t SOS[] = {
    0xFF, 0xDA, 0x00, 0x0C,  // SOS, length 12
    0x03,                    // three components
    0x01, 0x00,              // Y: DC table 0, AC table 0
    0x02, 0x11,              // Cb: DC table 1, AC table 1
    0x03, 0x11,              // Cr: DC table 1, AC table 1
    0x00, 0x3F, 0x00,        // spectral selection 0..63, no approximation
};

// Where each stage must end at the latest; the capacity is checked against
// it before the stage is written.
constexpr int JFIF_END = sizeof SOI_AND_JFIF;
constexpr int TABLES_END = JFIF_END + 2 * (sizeof DQT_LUMINANCE + 64);
constexpr int HEADER_END = TABLES_END + sizeof SOF0_START + 4 + 1 + 9 + JPEG_HUFFMAN_SEGMENTS_SIZE + sizeof SOS;
static_assert(JFIF_END == 20 && TABLES_END == 158, "stage sizes of the rebuilt header");
static_assert(HEADER_END == JPEG_HEADER_SIZE, "the rebuilt header is 623 bytes");

uint8_t* append(uint8_t* dst, const uint8_t* bytes, size_t n) {
    std::memcpy(dst, bytes, n);
    return dst + n;
}

uint8_t* append_u16(uint8_t* dst, unsigned value) {
    dst[0] = static_cast<uint8_t>(value >> 8);
    dst[1] = static_cast<uint8_t>(value);
    return dst + 2;
}

// The text of comment segments with no contents, and of pictures that are
// no JPEG at all. Callers only read it.
const char EMPTY_TEXT[] = "";

}  // namespace

int jpeg_build_header(const PicHeader* pic, uint8_t* dst, int capacity) {
    if (!pic || !dst || capacity < JFIF_END) return 0;
    uint8_t* out = append(dst, SOI_AND_JFIF, sizeof SOI_AND_JFIF);

    if (capacity < TABLES_END) return 0;
    out = append(out, DQT_LUMINANCE, sizeof DQT_LUMINANCE);
    out = append(out, jpeg_quant_row(pic->factor, false), 64);
    out = append(out, DQT_CHROMINANCE, sizeof DQT_CHROMINANCE);
    out = append(out, jpeg_quant_row(pic->factor, true), 64);

    if (capacity < HEADER_END) return 0;
    out = append(out, SOF0_START, sizeof SOF0_START);
    out = append_u16(out, pic->format.target_lines);
    out = append_u16(out, pic->format.target_pixels);
    const uint8_t components[] = {
        0x03,                                                             // three components
        0x01, pic->vid_format == 1 ? SAMPLING_420 : SAMPLING_422, 0x00,  // Y, quantisation table 0
        0x02, 0x11, 0x01,                                                 // Cb 1x1, table 1
        0x03, 0x11, 0x01,                                                 // Cr 1x1, table 1
    };
    out = append(out, components, sizeof components);
    out = append(out, JPEG_HUFFMAN_SEGMENTS, JPEG_HUFFMAN_SEGMENTS_SIZE);
    out = append(out, SOS, sizeof SOS);
    return static_cast<int>(out - dst);
}

char* jpeg_find_comment(uint8_t* p, int n) {
    char* const empty = const_cast<char*>(EMPTY_TEXT);
    if (!p || n <= 0) return empty;

    // Where the marker segments begin: right after FF D8, which normally
    // opens the picture; otherwise after the first FF when a D8 follows it.
    long k;
    if (p[0] == 0xFF || (n > 1 && p[1] == 0xD8)) {
        k = 2;
    } else {
        long i = 1;
        while (i < n && p[i] != 0xFF) ++i;
        if (i + 1 >= n || p[i + 1] != 0xD8) return empty;
        k = i + 2;
    }
    if (k >= n) return nullptr;

    char* found = nullptr;
    // Each segment: marker (2 bytes), length L (2 bytes, counting itself),
    // L - 2 bytes of contents. Every read below stays inside p[0..n-1].
    while (k + 1 < n) {
        unsigned marker = static_cast<unsigned>(p[k]) << 8 | p[k + 1];
        if (marker < 0xFF00 || marker == 0xFFDA) break;  // no marker, or the scan begins
        if (k + 3 >= n) break;                           // length cut off
        unsigned length = static_cast<unsigned>(p[k + 2]) << 8 | p[k + 3];
        long contents = k + 4;
        long next = contents + ((length - 2) & 0xFFFF);  // L below 2 wraps far ahead, as 16 bits do
        if (marker == 0xFFFE) {
            if (next >= n) break;  // the comment runs past the picture
            if (next == contents) {
                // Nothing to terminate: the byte before the contents is the
                // segment's own length.
                found = empty;
            } else {
                p[next - 1] = 0;
                found = reinterpret_cast<char*>(p + contents);
            }
        }
        if (next >= n) break;
        k = next;
    }
    return found;
}
