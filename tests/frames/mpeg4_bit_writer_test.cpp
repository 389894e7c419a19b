// The bit writer behind the MPEG-4 stream headers: bit order across word
// boundaries, alignment, the 64-byte staging hand-off and a full output.
#include <gtest/gtest.h>

#include <vector>

#include "frames/bit_writer.h"
#include "services/log.h"
#include "support/test_env.h"

namespace {

std::vector<uint8_t> output_of(const BitWriter& w) { return std::vector<uint8_t>(w.output, w.output + w.output_fill); }

TEST(Mpeg4BitWriter, FieldsCrossingWordBoundariesComeOutMostSignificantFirst) {
    uint8_t out[64] = {};
    BitWriter w;
    bit_writer_init(&w, out, sizeof out);
    bit_writer_put(&w, 0x5, 3);           // 101
    bit_writer_put(&w, 0x1ABCDEF0, 32);   // crosses into the second word
    bit_writer_put(&w, 0x3FFF, 14);       // 14 ones
    bit_writer_put(&w, 0xFFFFFFFE, 1);    // only the low bit (0) counts
    EXPECT_EQ(bit_writer_flush(&w), 8);
    // 101 0001 1010 1011 1100 1101 1110 1111 0000 11111111111111 0 + zero fill
    EXPECT_EQ(output_of(w), (std::vector<uint8_t>{0xA3, 0x57, 0x9B, 0xDE, 0x1F, 0xFF, 0x80, 0x00}));
}

TEST(Mpeg4BitWriter, AlignPadsOnlyToTheNextByte) {
    uint8_t out[16] = {};
    BitWriter w;
    bit_writer_init(&w, out, sizeof out);
    bit_writer_put(&w, 1, 1);
    bit_writer_align(&w);      // 7 zero bits
    bit_writer_align(&w);      // already aligned: nothing
    bit_writer_put(&w, 0xAB, 8);
    bit_writer_put(&w, 0xCDEF, 16);
    EXPECT_EQ(bit_writer_flush(&w), 4);
    EXPECT_EQ(output_of(w), (std::vector<uint8_t>{0x80, 0xAB, 0xCD, 0xEF}));
}

TEST(Mpeg4BitWriter, StagedWordsReachTheOutputInOrderPastSixtyFourBytes) {
    uint8_t out[1024] = {};
    BitWriter w;
    bit_writer_init(&w, out, sizeof out);
    for (uint32_t i = 0; i < 17; ++i) bit_writer_put(&w, 0x01020300u + i, 32);
    EXPECT_EQ(w.output_fill, 64);  // the first 64 bytes went on when full
    EXPECT_EQ(bit_writer_flush(&w), 68);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(out[4 * i], 0x01);
        EXPECT_EQ(out[4 * i + 3], i) << "word " << i;
    }
}

TEST(Mpeg4BitWriter, BytesThatDoNotFitTheOutputAreDroppedAndReported) {
    zef_test::LogCapture log;
    uint8_t out[72];
    std::fill(out, out + sizeof out, 0xEE);
    BitWriter w;
    bit_writer_init(&w, out, 60);
    for (int i = 0; i < 16; ++i) bit_writer_put(&w, 0x11111111, 32);
    EXPECT_EQ(w.output_fill, 0);
    EXPECT_TRUE(log.has("CW_MPEG4: ERROR! videoTask appWriteData mpeg4 buffer overflow 0, 64\r\n", LOG_DEBUG));
    bit_writer_put(&w, 0x22222222, 32);
    EXPECT_EQ(bit_writer_flush(&w), 4);  // the last word still fits
    EXPECT_EQ(out[0], 0x22);
    EXPECT_EQ(out[4], 0xEE);  // nothing beyond what was handed over
}

}  // namespace
