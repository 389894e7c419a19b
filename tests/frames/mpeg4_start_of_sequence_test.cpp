// zefReader_add_start_of_sequence on records laid out as the loader leaves
// them: header, text block, payload, and the room the call relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zefreader.h"

namespace {

constexpr uint8_t kVop[] = {0x00, 0x00, 0x01, 0xB6, 0x12, 0x34, 0x56, 0x78, 0x9A};
constexpr uint8_t kVos[] = {0x00, 0x00, 0x01, 0xB0, 0x03, 0x00, 0x00, 0x01, 0xB5};
constexpr int kCanary = 16;  // bytes behind the room that must stay untouched

// A record in a buffer with exactly the promised room behind the payload.
struct Record {
    std::vector<uint8_t> buf;
    uint32_t text_len;

    Record(int vid_format, const std::vector<uint8_t>& payload, uint16_t w = 352, uint16_t h = 288,
           const char* text = "Cam 1 text")
        : text_len(static_cast<uint32_t>(std::strlen(text) + 1)) {
        buf.assign(sizeof(PicHeader) + text_len + payload.size() + ZEF_START_OF_SEQUENCE_ROOM + kCanary, 0xCC);
        PicHeader p{};
        p.version = ZEF_PIC_VERSION;
        p.cam = 1;
        p.vid_format = vid_format;
        p.start_offset = text_len;
        p.size = static_cast<int32_t>(payload.size());
        p.format.target_pixels = w;
        p.format.target_lines = h;
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, text, text_len);
        std::memcpy(payload_ptr(), payload.data(), payload.size());
    }
    PicHeader* pic() { return reinterpret_cast<PicHeader*>(buf.data()); }
    uint8_t* payload_ptr() { return buf.data() + sizeof(PicHeader) + text_len; }
    std::vector<uint8_t> payload() { return std::vector<uint8_t>(payload_ptr(), payload_ptr() + pic()->size); }
};

// Reads n bits at bit offset pos of p, most significant first.
uint32_t bits_at(const uint8_t* p, int pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | ((p[(pos + i) / 8] >> (7 - (pos + i) % 8)) & 1);
    return v;
}

TEST(Mpeg4StartOfSequence, KeyPictureGetsTheTwentyEightByteHeaderInFrontOfItsPayload) {
    Record r(5, std::vector<uint8_t>(std::begin(kVop), std::end(kVop)));
    std::vector<uint8_t> before = r.buf;
    int n = zefReader_add_start_of_sequence(r.pic());
    ASSERT_EQ(n, static_cast<int>(sizeof kVop) + 28);
    EXPECT_EQ(r.pic()->size, n);
    EXPECT_EQ(r.pic()->vid_format, 3);

    const uint8_t* p = r.payload_ptr();
    const uint8_t expected_start[] = {0x00, 0x00, 0x01, 0xB0, 0x03, 0x00, 0x00, 0x01, 0xB5,
                                      0x08, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x20};
    EXPECT_EQ(std::vector<uint8_t>(p, p + sizeof expected_start),
              std::vector<uint8_t>(std::begin(expected_start), std::end(expected_start)));
    // After the VOL start code (bit 144): random access, object type, layer
    // id, aspect, control and shape, marker, time resolution, marker, fixed
    // rate, marker, width, marker, height, marker.
    EXPECT_EQ(bits_at(p, 144, 1), 0u);
    EXPECT_EQ(bits_at(p, 145, 8), 1u);
    EXPECT_EQ(bits_at(p, 153, 1), 0u);
    EXPECT_EQ(bits_at(p, 154, 4), 1u);
    EXPECT_EQ(bits_at(p, 158, 3), 0u);
    EXPECT_EQ(bits_at(p, 161, 1), 1u);
    EXPECT_EQ(bits_at(p, 162, 16), 1000u);
    EXPECT_EQ(bits_at(p, 178, 1), 1u);
    EXPECT_EQ(bits_at(p, 179, 1), 0u);
    EXPECT_EQ(bits_at(p, 180, 1), 1u);
    EXPECT_EQ(bits_at(p, 181, 13), 352u);
    EXPECT_EQ(bits_at(p, 194, 1), 1u);
    EXPECT_EQ(bits_at(p, 195, 13), 288u);
    EXPECT_EQ(bits_at(p, 208, 1), 1u);
    EXPECT_EQ(bits_at(p, 217, 1), 0u);      // scalability, the last field
    EXPECT_EQ(bits_at(p, 218, 6), 0u);      // zero fill to the word end
    // The old payload follows whole; the text block and the bytes behind the
    // room are untouched.
    EXPECT_EQ(std::vector<uint8_t>(p + 28, p + n), std::vector<uint8_t>(std::begin(kVop), std::end(kVop)));
    EXPECT_EQ(0, std::memcmp(r.buf.data() + sizeof(PicHeader), before.data() + sizeof(PicHeader), r.text_len));
    EXPECT_EQ(std::vector<uint8_t>(r.buf.end() - kCanary, r.buf.end()), std::vector<uint8_t>(kCanary, 0xCC));
}

TEST(Mpeg4StartOfSequence, WidthAndHeightUseAllThirteenBits) {
    Record r(3, std::vector<uint8_t>(std::begin(kVop), std::end(kVop)), 8191, 4097);
    ASSERT_GT(zefReader_add_start_of_sequence(r.pic()), 0);
    EXPECT_EQ(bits_at(r.payload_ptr(), 181, 13), 8191u);
    EXPECT_EQ(bits_at(r.payload_ptr(), 195, 13), 4097u);
}

struct NoInsertCase {
    const char* what;
    int vid_format;
    std::vector<uint8_t> payload;
};

class Mpeg4NothingInserted : public ::testing::TestWithParam<NoInsertCase> {};

TEST_P(Mpeg4NothingInserted, ResultIsZeroAndTheRecordUnchanged) {
    Record r(GetParam().vid_format, GetParam().payload);
    std::vector<uint8_t> before = r.buf;
    EXPECT_EQ(zefReader_add_start_of_sequence(r.pic()), 0);
    EXPECT_EQ(r.buf, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mpeg4NothingInserted,
    ::testing::Values(NoInsertCase{"predicted4", 2, {std::begin(kVop), std::end(kVop)}},
                      NoInsertCase{"predicted2", 4, {std::begin(kVop), std::end(kVop)}},
                      NoInsertCase{"jpeg", 0, {0xFF, 0xD8, 0xFF, 0xE0}},
                      NoInsertCase{"second_coding_key", 7, {std::begin(kVop), std::end(kVop)}},
                      NoInsertCase{"already_has_sequence_header", 5, {std::begin(kVos), std::end(kVos)}}),
    [](const ::testing::TestParamInfo<NoInsertCase>& i) { return std::string(i.param.what); });

TEST(Mpeg4StartOfSequence, SecondCallInsertsNothing) {
    Record r(5, std::vector<uint8_t>(std::begin(kVop), std::end(kVop)));
    // Room for both calls, in case the second one wrongly inserts again.
    r.buf.resize(r.buf.size() + 28, 0xCC);
    int first = zefReader_add_start_of_sequence(r.pic());
    ASSERT_EQ(first, static_cast<int>(sizeof kVop) + 28);
    std::vector<uint8_t> after_first = r.buf;
    EXPECT_EQ(zefReader_add_start_of_sequence(r.pic()), 0);
    EXPECT_EQ(r.buf, after_first);
}

TEST(Mpeg4StartOfSequence, NullOrNegativeSizeInsertsNothing) {
    EXPECT_EQ(zefReader_add_start_of_sequence(nullptr), 0);
    Record r(5, std::vector<uint8_t>(std::begin(kVop), std::end(kVop)));
    r.pic()->size = -1;
    std::vector<uint8_t> before = r.buf;
    EXPECT_EQ(zefReader_add_start_of_sequence(r.pic()), 0);
    EXPECT_EQ(r.buf, before);
}

}  // namespace
