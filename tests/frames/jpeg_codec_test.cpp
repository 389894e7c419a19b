// The libjpeg test helper itself: what it encodes is what the rebuilt
// header describes, and cutting out the scan keeps every entropy byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/jpeg_codec.h"

namespace {

using zef_test::decode_jpeg;
using zef_test::encode_test_jpeg;
using zef_test::strip_to_scan;

// Offset of the first marker `code` in a JPEG's header segments, or -1.
long find_marker(const std::vector<uint8_t>& jpeg, uint8_t code) {
    size_t k = 2;
    while (k + 4 <= jpeg.size() && jpeg[k] == 0xFF) {
        if (jpeg[k + 1] == code) return static_cast<long>(k);
        if (jpeg[k + 1] == 0xDA) return -1;
        k += 2 + (static_cast<size_t>(jpeg[k + 2]) << 8 | jpeg[k + 3]);
    }
    return -1;
}

TEST(JpegCodec, EncodesTheSamplingOfEachVideoFormat) {
    for (int vid_format : {0, 1}) {
        std::vector<uint8_t> jpeg = encode_test_jpeg(40, 24, 50, vid_format);
        long sof = find_marker(jpeg, 0xC0);
        ASSERT_GE(sof, 0) << "vid_format " << vid_format;
        ASSERT_LT(static_cast<size_t>(sof) + 19, jpeg.size());
        const std::vector<uint8_t> expected = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 24, 0x00, 40, 0x03,
                                               0x01, uint8_t(vid_format == 1 ? 0x22 : 0x21), 0x00,
                                               0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
        EXPECT_EQ(std::vector<uint8_t>(jpeg.begin() + sof, jpeg.begin() + sof + 19), expected);
        EXPECT_EQ(find_marker(jpeg, 0xDD), -1) << "no restart interval";
    }
}

TEST(JpegCodec, QuantisationFollowsTheFactor) {
    // First luminance entry (16) and last chrominance entry (99), in the
    // order the tables are stored.
    struct Case {
        int factor;
        uint8_t first_luma, last_chroma;
    } cases[] = {{50, 16, 99}, {100, 32, 198}, {1, 1, 2}, {25, 8, 50}, {255, 82, 255}};
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = encode_test_jpeg(16, 16, c.factor, 0);
        long dqt = find_marker(jpeg, 0xDB);
        ASSERT_GE(dqt, 0);
        const uint8_t* p = &jpeg[static_cast<size_t>(dqt)];
        size_t length = static_cast<size_t>(p[2]) << 8 | p[3];
        ASSERT_TRUE(length == 67 || length == 132) << "factor " << c.factor;
        EXPECT_EQ(p[4], 0x00);
        EXPECT_EQ(p[5], c.first_luma) << "factor " << c.factor;
        const uint8_t* chroma = length == 132 ? p + 69 : p + 67 + 4;
        EXPECT_EQ(chroma[64], c.last_chroma) << "factor " << c.factor;
    }
}

TEST(JpegCodec, ScanCutOutReassemblesToTheSamePicture) {
    std::vector<uint8_t> jpeg = encode_test_jpeg(57, 33, 30, 1, 7);
    std::vector<uint8_t> scan = strip_to_scan(jpeg);
    ASSERT_GT(scan.size(), 100u);
    ASSERT_GE(jpeg.size(), scan.size() + 2);
    // The scan ends right before the closing FF D9.
    size_t scan_start = jpeg.size() - 2 - scan.size();
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    EXPECT_EQ(std::vector<uint8_t>(jpeg.begin() + static_cast<long>(scan_start), jpeg.end() - 2), scan);
    EXPECT_EQ(jpeg[scan_start - 14], 0xFF);
    EXPECT_EQ(jpeg[scan_start - 13], 0xDA);

    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_jpeg(jpeg.data(), jpeg.size(), pixels, w, h));
    EXPECT_EQ(w, 57);
    EXPECT_EQ(h, 33);
    EXPECT_EQ(pixels.size(), size_t(57 * 33 * 3));
}

TEST(JpegCodec, DecodeRejectsDamagedPictures) {
    std::vector<uint8_t> jpeg = encode_test_jpeg(32, 32, 50, 0);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    // Truncated inside the scan: libjpeg warns and pads; we call that a failure.
    EXPECT_FALSE(decode_jpeg(jpeg.data(), jpeg.size() - 40, pixels, w, h));
    EXPECT_TRUE(pixels.empty());
    // Not a JPEG at all.
    const uint8_t junk[] = {0x00, 0x01, 0x02, 0x03};
    EXPECT_FALSE(decode_jpeg(junk, sizeof junk, pixels, w, h));
    EXPECT_TRUE(strip_to_scan(std::vector<uint8_t>(junk, junk + 4)).empty());
    // Cut off before the scan header ends.
    EXPECT_TRUE(strip_to_scan(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 200)).empty());
}

}  // namespace
