// The rebuilt JPEG header: its exact bytes, its capacity checks, and a real
// decoder's verdict on header + bare scan.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frames/jpeg_header.h"
#include "support/jpeg_codec.h"
#include "zefreader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Annex K tables K.1 and K.2 in the zig-zag order of a DQT segment.
const uint8_t K1_ZIGZAG[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99,
};
// The table with no clamping needed at factor 50. Its 99 entries hit the upper limit first: they
// reach 198 at factor 100 and stop at 255 for factor 255.
const uint8_t K2_ZIGZAG[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Only the fields set here differ from zero. Width and height are narrowed to 16 bits, so callers
// must stay within 65535.
PicHeader picture(int width, int height, int factor, int vid_format) {
    PicHeader pic;
    std::memset(&pic, 0, sizeof pic);
    pic.version = ZEF_PIC_VERSION;
    pic.mode = 1;
    pic.cam = 1;
    pic.vid_format = vid_format;
    pic.factor = factor;
    pic.format.target_pixels = static_cast<uint16_t>(width);
    pic.format.target_lines = static_cast<uint16_t>(height);
    return pic;
}

// The buffer is larger than any header and prefilled with 0xAA, so a byte the builder skips shows
// up as 0xAA in the comparisons instead of passing as zero. The size check does not stop the test,
// so callers assert the size again before they index.
Bytes build(const PicHeader& pic) {
    Bytes header(2048, 0xAA);
    int n = jpeg_build_header(&pic, header.data(), static_cast<int>(header.size()));
    EXPECT_EQ(n, JPEG_HEADER_SIZE);
    header.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return header;
}

// Does no range check: from + count must not exceed the size of b.
Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

TEST(JpegHeader, FixedSegmentsAreExact) {
    Bytes h = build(picture(704, 576, 50, 1));
    ASSERT_EQ(h.size(), 623u);
    // The offsets in this test follow from the segment lengths: 20 bytes of FF D8 and JFIF, two
    // tables of 69 at 20 and 89, the frame header of 19 at 158, 432 bytes of Huffman tables at
    // 177, and the scan header of 14 at 609, together 623.
    EXPECT_EQ(slice(h, 0, 20), (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01,
                                      0x02, 0x02, 0x00, 0x32, 0x00, 0x19, 0x00, 0x00}));
    EXPECT_EQ(slice(h, 20, 5), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x00}));
    EXPECT_EQ(slice(h, 89, 5), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x01}));
    // Height comes before width, both high byte first: 0x0240 is 576 and 0x02C0 is 704.
    EXPECT_EQ(slice(h, 158, 19), (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x02, 0x40, 0x02, 0xC0, 0x03, 0x01, 0x22,
                                        0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
    EXPECT_EQ(slice(h, 609, 14),
              (Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00}));
}

TEST(JpegHeader, FrameCarriesSizeAndSamplingOfThePicture) {
    struct Case {
        int width, height, vid_format;
        Bytes sof_variable;  // height, width, components, Y id, Y sampling
    } cases[] = {
        {704, 576, 0, {0x02, 0x40, 0x02, 0xC0, 0x03, 0x01, 0x21}},
        {352, 288, 1, {0x01, 0x20, 0x01, 0x60, 0x03, 0x01, 0x22}},
        {65535, 1, 0, {0x00, 0x01, 0xFF, 0xFF, 0x03, 0x01, 0x21}},
        // Only vid_format 1 is 4:2:0; anything else gets the 4:2:2 sampling.
        {16, 8, 2, {0x00, 0x08, 0x00, 0x10, 0x03, 0x01, 0x21}},
    };
    for (const Case& c : cases) {
        Bytes h = build(picture(c.width, c.height, 50, c.vid_format));
        ASSERT_EQ(h.size(), 623u);
        // Offset 163 is 158 + 5, past the marker, the length and the sample precision.
        EXPECT_EQ(slice(h, 163, 7), c.sof_variable) << c.width << "x" << c.height << " vid_format " << c.vid_format;
    }
}

TEST(JpegHeader, QuantisationRowsFollowTheFactor) {
    // factor, the factor the row belongs to (out-of-range ones are clamped)
    struct Case {
        // Both ends clamp before the multiplication: 0 and -7 must give the rows of 1, and 300
        // those of 255.
        int factor, effective;
    } cases[] = {{50, 50}, {100, 100}, {1, 1}, {0, 1}, {-7, 1}, {255, 255}, {300, 255}, {37, 37}};
    for (const Case& c : cases) {
        Bytes h = build(picture(64, 48, c.factor, 0));
        ASSERT_EQ(h.size(), 623u);
        for (int j = 0; j < 64; ++j) {
            // Adding 25 before dividing by 50 rounds to nearest: for 16 at factor 37, (592 + 25) /
            // 50 is 12.
            int luma = (K1_ZIGZAG[j] * c.effective + 25) / 50;
            int chroma = (K2_ZIGZAG[j] * c.effective + 25) / 50;
            // An entry must fit one byte and must not be 0. At factor 1 a 10 gives 35 / 50 = 0 and
            // is raised to 1; at factor 255 a 99 gives 505 and is cut to 255.
            luma = luma < 1 ? 1 : luma > 255 ? 255 : luma;
            chroma = chroma < 1 ? 1 : chroma > 255 ? 255 : chroma;
            // Entries start 5 bytes into each table segment, after marker, length and table id: 20
            // + 5 here, 89 + 5 for chrominance.
            EXPECT_EQ(h[25 + j], luma) << "factor " << c.factor << " luminance entry " << j;
            EXPECT_EQ(h[94 + j], chroma) << "factor " << c.factor << " chrominance entry " << j;
        }
    }
    // A few entries spelled out: 50 is the reference itself, 100 doubles it
    // up to 255, 1 rounds small entries up to 1.
    Bytes f50 = build(picture(8, 8, 50, 0));
    EXPECT_EQ(slice(f50, 25, 64), Bytes(K1_ZIGZAG, K1_ZIGZAG + 64));
    EXPECT_EQ(slice(f50, 94, 64), Bytes(K2_ZIGZAG, K2_ZIGZAG + 64));
    Bytes f100 = build(picture(8, 8, 100, 0));
    EXPECT_EQ(slice(f100, 25, 8), (Bytes{32, 22, 24, 28, 24, 20, 32, 28}));
    EXPECT_EQ(f100[25 + 59], 240);  // 120 doubled
    EXPECT_EQ(f100[25 + 56], 242);  // 121 doubled
    EXPECT_EQ(f100[94 + 63], 198);
    Bytes f1 = build(picture(8, 8, 1, 0));
    EXPECT_EQ(slice(f1, 25, 8), (Bytes{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(f1[25 + 56], 2);  // (121 + 25) / 50
    Bytes f255 = build(picture(8, 8, 255, 0));
    EXPECT_EQ(f255[25], 82);  // (16 * 255 + 25) / 50
    EXPECT_EQ(f255[94 + 63], 255);
}

TEST(JpegHeader, HuffmanSegmentsAreFourWellFormedTables) {
    Bytes h = build(picture(64, 48, 50, 0));
    ASSERT_EQ(h.size(), 623u);
    // class/id, and the number of symbols each table has.
    const struct {
        uint8_t class_id;
        // The high digit of class_id is 0 for DC and 1 for AC tables, the low digit the table
        // number: 0 for luminance, 1 for chrominance.
        int symbols;
    } tables[] = {{0x00, 12}, {0x10, 162}, {0x01, 12}, {0x11, 162}};
    size_t k = 177;
    for (const auto& t : tables) {
        ASSERT_EQ(h[k], 0xFF);
        ASSERT_EQ(h[k + 1], 0xC4);
        size_t length = static_cast<size_t>(h[k + 2]) << 8 | h[k + 3];
        // The length counts itself, the class/id byte, 16 counts and the symbols, but not the
        // marker: 31 for a DC table, 181 for an AC table.
        EXPECT_EQ(length, static_cast<size_t>(2 + 1 + 16 + t.symbols));
        EXPECT_EQ(h[k + 4], t.class_id);
        int counted = 0;
        // The 16 bytes say how many codes there are of each length from 1 to 16 bits, so their sum
        // must equal the number of symbols that follow.
        for (int i = 0; i < 16; ++i) counted += h[k + 5 + i];
        EXPECT_EQ(counted, t.symbols);
        // Steps over the two marker bytes as well. The four steps are 33 + 183 + 33 + 183 = 432,
        // which takes k from 177 to 609.
        k += 2 + length;
    }
    EXPECT_EQ(k, 609u) << "432 bytes of Huffman segments end where the scan header begins";
}

TEST(JpegHeader, CapacityIsCheckedBeforeEachStage) {
    const PicHeader pic = picture(704, 576, 50, 1);
    struct Case {
        // The values sit on and next to segment ends: 20 after the JFIF segment, 158 after the
        // quantisation tables, 623 after the scan header. Anything short of the full size returns
        // 0, never a partial length.
        int capacity, result;
    } cases[] = {{0, 0}, {19, 0}, {20, 0}, {157, 0}, {158, 0}, {600, 0}, {622, 0}, {623, 623}, {2048, 623}};
    for (const Case& c : cases) {
        // Guard bytes after the capacity must stay untouched.
        Bytes dst(static_cast<size_t>(c.capacity) + 64, 0xAA);
        EXPECT_EQ(jpeg_build_header(&pic, dst.data(), c.capacity), c.result) << "capacity " << c.capacity;
        for (size_t i = static_cast<size_t>(c.capacity); i < dst.size(); ++i) {
            ASSERT_EQ(dst[i], 0xAA) << "capacity " << c.capacity << " wrote byte " << i;
        }
    }
    uint8_t dst[JPEG_HEADER_SIZE];
    EXPECT_EQ(jpeg_build_header(nullptr, dst, sizeof dst), 0);
    EXPECT_EQ(jpeg_build_header(&pic, nullptr, sizeof dst), 0);
    EXPECT_EQ(jpeg_build_header(&pic, dst, -1), 0);
}

// The real judge: a recorder-style picture cut down to its bare scan, given
// the rebuilt header and FF D9, decodes to exactly the original's pixels.
struct RoundTrip {
    // The same factor goes to the encoder and to the header, so for 0 and 300 both must arrive at
    // the same tables or the pixels differ.
    int width, height, factor, vid_format;
};

class JpegHeaderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JpegHeaderRoundTrip, RebuiltPictureDecodesLikeTheOriginal) {
    const RoundTrip& c = GetParam();
    Bytes original = zef_test::encode_test_jpeg(c.width, c.height, c.factor, c.vid_format, 3);
    ASSERT_FALSE(original.empty());
    // The scan comes back without its closing FF D9, which is why the two bytes are appended again
    // below.
    Bytes scan = zef_test::strip_to_scan(original);
    ASSERT_FALSE(scan.empty());

    Bytes rebuilt = build(picture(c.width, c.height, c.factor, c.vid_format));
    ASSERT_EQ(rebuilt.size(), 623u);
    rebuilt.insert(rebuilt.end(), scan.begin(), scan.end());
    rebuilt.push_back(0xFF);
    rebuilt.push_back(0xD9);

    Bytes expected, actual;
    int ew = 0, eh = 0, aw = 0, ah = 0;
    ASSERT_TRUE(zef_test::decode_jpeg(original.data(), original.size(), expected, ew, eh));
    // decode_jpeg also fails on libjpeg warnings, so this asks for more than a picture that merely
    // decodes.
    ASSERT_TRUE(zef_test::decode_jpeg(rebuilt.data(), rebuilt.size(), actual, aw, ah));
    EXPECT_EQ(aw, c.width);
    EXPECT_EQ(ah, c.height);
    EXPECT_TRUE(actual == expected) << "decoded pixels differ";
}

// 37x19 and 100x60 are not multiples of the coded block sizes, so the frame size has to crop
// padded edges correctly.
INSTANTIATE_TEST_SUITE_P(SamplingsAndFactors, JpegHeaderRoundTrip,
                         ::testing::Values(RoundTrip{704, 576, 50, 1}, RoundTrip{704, 576, 50, 0},
                                           RoundTrip{352, 288, 1, 0}, RoundTrip{352, 288, 100, 1},
                                           RoundTrip{37, 19, 255, 0}, RoundTrip{37, 19, 12, 1},
                                           RoundTrip{100, 60, 0, 1}, RoundTrip{100, 60, 300, 0}));

}  // namespace
