// Bitmap frames: the bitmaps a picture carries are delivered after it, one
// per load, each on a stream named after the bitmap, and dropped by a seek.
#include <gtest/gtest.h>

#include <cstring>

#include "frames/loader_fixture.h"

namespace loader_test {
namespace {

using zef_test::LogCapture;
using zef_test::make_bitmap_block;
using zef_test::make_pbm;

// An MPEG-4 key picture (indexed as video by its coding bit) at second 1
// with the given bitmap block, between two plain pictures.
std::vector<Bytes> recording_with_block(const Bytes& block) {
    zef_test::VideoSpec recipe;
    recipe.cam = 3;
    recipe.vid_format = 3;
    recipe.session_time = T0 + 1;
    recipe.milliseconds = 120;
    recipe.payload = Bytes(37, 0x66);  // padded to 40 before the block
    recipe.bitmap_block = block;
    return {picture(1, 0), zef_test::make_video_record(recipe), picture(1, 2)};
}

class BitmapTest : public LoaderTest {
  protected:
    void open_with(const char* folder, const Bytes& block) {
        std::string path = write_recording(folder, recording_with_block(block));
        ASSERT_TRUE(open(path));
        ASSERT_GT(load(), 0);          // second 0
        ASSERT_EQ(load(), 37);         // the picture with the block
        EXPECT_EQ(info.stream_id, 3);
    }
    void expect_bitmap(const Bytes& pbm) {
        ASSERT_EQ(load(), static_cast<int>(pbm.size()));
        EXPECT_EQ(delivered(static_cast<int>(pbm.size())), pbm);
        EXPECT_EQ(info.data, buffer.data() + 168);
        EXPECT_EQ(info.stream_id, zef_test::bitmap_stream_id(pbm, 3));
        EXPECT_EQ(info.image_time, T0 + 1);
        EXPECT_EQ(info.image_ms, 120);
        EXPECT_EQ(info.record_size, static_cast<int>(pbm.size()));
        EXPECT_EQ(info.text, nullptr);
        EXPECT_TRUE(zefReader_frameIsVideo(&info));
        EXPECT_EQ(zefReader_getFrameSubType(&info), ZEF_VID_FORMAT_BITMAP);
        PicHeader pic;
        std::memcpy(&pic, buffer.data(), sizeof pic);
        EXPECT_EQ(pic.cam, 3);
        EXPECT_EQ(pic.size, static_cast<int>(pbm.size()));
        EXPECT_EQ(pic.max_size, static_cast<int>(pbm.size()));
        EXPECT_EQ(pic.session_time, T0 + 1);
    }
    void expect_next_picture() {
        ASSERT_GT(load(), 0);
        EXPECT_EQ(info.image_time, T0 + 2);
        EXPECT_EQ(info.stream_id, 1);
    }
};

TEST_F(BitmapTest, DeliveredAfterThePictureBeforeTheNextEntry) {
    Bytes a = make_pbm("mask-zone", 16, 4);
    Bytes b = make_pbm("mask-door-left", 8, 3, 0x0F);
    open_with("bitmaps_two", make_bitmap_block({a, b}));
    expect_bitmap(a);
    // "zone" hashed with the picture's stream 3.
    EXPECT_EQ(info.stream_id, 1202202602);
    expect_bitmap(b);
    expect_next_picture();
}

// Bitmaps already queued go out first, whatever the settings ask; the seek
// is carried out right after them.
TEST_F(BitmapTest, ARequestedSeekWaitsForThePendingBitmaps) {
    Bytes a = make_pbm("mask-zone", 16, 4);
    open_with("bitmaps_seek", make_bitmap_block({a}));
    settings.seek_position = 0;
    expect_bitmap(a);
    ASSERT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0);
}

TEST_F(BitmapTest, OpeningAFileDropsThePendingBitmaps) {
    open_with("bitmaps_reopen", make_bitmap_block({make_pbm("mask-zone", 16, 4), make_pbm("mask-yard", 8, 2)}));
    char path[512];
    ASSERT_GT(zefReader_getFilename(&info, path, sizeof path), 0);
    ASSERT_TRUE(open(path));
    settings.seek_position = 2;
    expect_next_picture();
    EXPECT_EQ(load(), -1);
}

TEST_F(BitmapTest, OnlyThreeOfMoreDeclaredBitmapsAreDelivered) {
    std::vector<Bytes> pbms;
    for (int i = 0; i < 5; ++i) pbms.push_back(make_pbm("mask-area" + std::to_string(i), 8, 1 + i));
    open_with("bitmaps_five", make_bitmap_block(pbms));
    for (int i = 0; i < 3; ++i) expect_bitmap(pbms[i]);
    expect_next_picture();
}

struct BadBlockCase {
    const char* name;
    Bytes block;
    std::string message;
};

class BadBitmapBlockTest : public BitmapTest, public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(BadBitmapBlockTest, PictureStillDeliveredNoBitmapFollows) {
    LogCapture log;
    open_with(GetParam().name, GetParam().block);
    EXPECT_TRUE(log.has(GetParam().message, ZEF_LOG_DEBUG)) << GetParam().message;
    expect_next_picture();
}

Bytes not_a_pbm() {
    Bytes fake = make_pbm("mask-zone", 8, 2);
    fake[0] = 'Q';
    return make_bitmap_block({make_pbm("mask-ok", 8, 2), fake});
}

Bytes bitmap_beyond_the_record() {
    Bytes block = make_bitmap_block({make_pbm("mask-zone", 8, 2)}, -1, 1000);
    block[8] = static_cast<uint8_t>(block[8] + 1000 % 256);
    block[9] = static_cast<uint8_t>(block[9] + 1000 / 256);
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BadBitmapBlockTest,
    ::testing::Values(
        BadBlockCase{"length_too_short", make_bitmap_block({make_pbm("mask-zone", 8, 2)}, -1, -4),
                     "PIC: size mismatch 31 vs 27\n"},
        BadBlockCase{"no_magic", not_a_pbm(), "PIC: pbm 1 has no magic number 0x51, 0x34\n"},
        BadBlockCase{"no_bitmaps_length_12", make_bitmap_block({}, -1, 4), "PIC: size mismatch 8 vs 12\n"},
        // The block's header and size words lie inside the record, its
        // declared length reaches far beyond it.
        BadBlockCase{"length_beyond_the_record", make_bitmap_block({make_pbm("mask-zone", 8, 2)}, -1, 1000),
                     "PIC: size mismatch 31 vs 1031\n"},
        // Nine size words declared, one stored, and a length beyond the record.
        BadBlockCase{"size_words_beyond_the_record", make_bitmap_block({make_pbm("mask-zone", 8, 2)}, 9, 1000),
                     "PIC: size mismatch 44 vs 1031\n"},
        // Sizes and length agree, but the bitmap runs past the record.
        BadBlockCase{"bitmap_beyond_the_record", bitmap_beyond_the_record(), "PIC: size mismatch 31 vs 1031\n"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loader_test
