// JPEG pictures: bare scans come out as complete pictures a real decoder
// accepts, and pictures whose index entries carry alarm, status or bitmap
// flags still read back as video, while text records stay text.
#include <gtest/gtest.h>

#include <cstring>

#include "frames/loader_fixture.h"
#include "support/jpeg_codec.h"

namespace loader_test {
namespace {

// The name serves as both test suffix and folder name. The text is given without its terminating
// zero, which the test appends.
struct BareScanCase {
    const char* name;
    int vid_format;
    int factor;
    int width;
    int height;
    std::string text_block;
    std::string alarm;
};

class BareScanTest : public LoaderTest, public ::testing::WithParamInterface<BareScanCase> {};

// Cuts an encoded picture down to its scan, stores that, and compares what the loader rebuilds
// with the picture before the cut.
TEST_P(BareScanTest, DeliveredPictureDecodesToTheOriginalPixels) {
    const BareScanCase& c = GetParam();
    Bytes original = zef_test::encode_test_jpeg(c.width, c.height, c.factor, c.vid_format, 7);
    Bytes scan = zef_test::strip_to_scan(original);
    ASSERT_FALSE(scan.empty());
    zef_test::VideoSpec recipe;
    recipe.cam = 4;
    recipe.vid_format = c.vid_format;
    recipe.mode = zef_test::PIC_MODE_BARE_SCAN;
    recipe.factor = c.factor;
    recipe.width = static_cast<uint16_t>(c.width);
    recipe.height = static_cast<uint16_t>(c.height);
    recipe.alarm = c.alarm;
    // The appended zero is part of the block's size: "Cam 4 entrance" has 14 characters and takes
    // 15 bytes, which moves the payload by 15.
    if (!c.text_block.empty()) recipe.text_block = c.text_block + '\0';
    recipe.payload = scan;
    std::string path = write_recording(std::string("bare_") + c.name, {zef_test::make_video_record(recipe), picture(1, 9)});
    ASSERT_TRUE(open(path));

    int r = load();
    // The loader adds 625 bytes to the scan: 623 in front and the two-byte end marker behind. The
    // check is fatal because r is used as an index and a length below.
    ASSERT_EQ(r, static_cast<int>(scan.size()) + 623 + 2);
    // The payload follows 168 header bytes and the text block, so it starts at 168 without text
    // and at 183 for "Cam 4 entrance".
    EXPECT_EQ(info.data, buffer.data() + 168 + recipe.text_block.size());
    EXPECT_EQ(info.data[0], 0xFF);
    EXPECT_EQ(info.data[1], 0xD8);
    EXPECT_EQ(info.data[r - 2], 0xFF);
    EXPECT_EQ(info.data[r - 1], 0xD9);
    EXPECT_TRUE(zefReader_frameIsVideo(&info));
    EXPECT_EQ(zefReader_getFrameSubType(&info), c.vid_format);
    EXPECT_EQ(info.stream_id, 4);
    if (c.text_block.empty())
        EXPECT_EQ(info.text, nullptr);
    else
        EXPECT_STREQ(info.text, c.text_block.c_str());

    // JPEG is lossy, so the reference is the decoded original, not the pixels that went into the
    // encoder. Both pictures go through the same decoder, which makes an exact comparison
    // possible.
    std::vector<uint8_t> want, got;
    int ww = 0, wh = 0, gw = 0, gh = 0;
    ASSERT_TRUE(zef_test::decode_jpeg(original.data(), original.size(), want, ww, wh));
    ASSERT_TRUE(zef_test::decode_jpeg(info.data, static_cast<size_t>(r), got, gw, gh));
    EXPECT_EQ(gw, c.width);
    EXPECT_EQ(gh, c.height);
    EXPECT_EQ(got, want);

    // The delivered picture is longer than the stored scan. The next load must still find the
    // following record, so the added bytes may not count towards the position in the file.
    ASSERT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 9);
}

// Covers both values of vid_format, factors from 20 to 150, and a text block and an alarm in
// separate cases, since both are extra data around the scan.
INSTANTIATE_TEST_SUITE_P(Scans, BareScanTest,
                         ::testing::Values(BareScanCase{"422_factor_50", 0, 50, 64, 48, "", ""},
                                           BareScanCase{"420_factor_20", 1, 20, 80, 64, "", ""},
                                           BareScanCase{"422_factor_150_text", 0, 150, 48, 32, "Cam 4 entrance", ""},
                                           BareScanCase{"420_with_alarm", 1, 50, 32, 32, "", "motion"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Records as the library's writer indexes them (layout 5): JPEG pictures
// with an alarm, status bits or a bitmap block get entries without a coding
// bit, and text records share their header with pictures.
class FlaggedJpegTest : public LoaderTest {
  protected:
    // The payload is seeded with the second, so pictures at different seconds can be told apart.
    // The text block names the camera, which expect_picture checks.
    static Bytes jpeg_picture(int cam, uint32_t second, uint32_t status, const std::string& alarm,
                              const Bytes& bitmap_block = {}) {
        zef_test::VideoSpec recipe;
        recipe.cam = cam;
        recipe.session_time = T0 + second;
        recipe.status = status;
        recipe.alarm = alarm;
        recipe.text_block = std::string("Cam ") + std::to_string(cam) + '\0';
        recipe.payload = zef_test::make_jpeg_payload({}, 90, static_cast<uint8_t>(second));
        recipe.bitmap_block = bitmap_block;
        return zef_test::make_video_record(recipe);
    }
    // Loads the next frame itself, so calls must follow the order of the records in the file. The
    // flags are those expected from the index entry, and the frame must count as video even though
    // they hold no coding bit.
    void expect_picture(const Bytes& record, int cam, uint32_t flags) {
        Bytes payload = payload_of(record);
        ASSERT_EQ(load(), static_cast<int>(payload.size()));
        EXPECT_EQ(delivered(static_cast<int>(payload.size())), payload);
        EXPECT_EQ(info.stream_id, cam);
        EXPECT_EQ(info.frame_flags, flags);
        EXPECT_TRUE(zefReader_frameIsVideo(&info));
        EXPECT_FALSE(zefReader_frameIsAudio(&info));
        EXPECT_EQ(zefReader_getFrameSubType(&info), 0);
        EXPECT_STREQ(info.text, ("Cam " + std::to_string(cam)).c_str());
        EXPECT_EQ(settings.format, 0);
    }
    // The terminating zero counts in the result: "Video loss" has 10 characters and loads as 11
    // bytes. The stream is the camera number shifted up by 16 bits, so camera 6 gives 393216 and
    // cannot collide with the picture stream of a small camera number.
    void expect_text(int cam, const std::string& text, uint32_t flags) {
        ASSERT_EQ(load(), static_cast<int>(text.size()) + 1);
        EXPECT_EQ(info.stream_id, cam * 65536);
        ASSERT_NE(info.text, nullptr);
        // For a text record the payload is the text, so both pointers must name the same place in
        // the buffer. A picture's text lies in front of its payload instead.
        EXPECT_EQ(info.text, reinterpret_cast<char*>(info.data));
        EXPECT_STREQ(info.text, text.c_str());
        EXPECT_EQ(info.record_size, static_cast<int>(text.size()) + 1);
        EXPECT_EQ(info.frame_flags, flags);
        EXPECT_FALSE(zefReader_frameIsVideo(&info));
        EXPECT_FALSE(zefReader_frameIsAudio(&info));
        EXPECT_EQ(zefReader_getFrameSubType(&info), 0);
    }
};

// Through the writing exports, as a recorder-side client writes: the caller
// passes each record as video (frame_flags 0), the writer flags the entries.
std::string write_through_exports(const std::string& folder, const std::vector<Bytes>& records) {
    std::string dir = zef_test::make_temp_subdir(folder);
    FrameInfo writer{};
    if (zefReader_initWritePartition(&writer, (dir + "/rec_1").c_str(), 0) != 1) return "";
    for (const Bytes& r : records) {
        // The records are const but the writer's buffer pointer is not, so a writable copy is
        // passed.
        std::vector<uint8_t> copy(r);
        writer.buffer = copy.data();
        writer.buffer_size = static_cast<int32_t>(copy.size());
        // Set again for each record because the same FrameInfo serves them all, and a value left
        // by the previous write would change what the caller declares.
        writer.frame_flags = 0;
        if (zefReader_writePartition(&writer) <= 0) return "";
    }
    // The result is kept instead of returned at once, so that the FrameInfo is closed whether or
    // not finishing the partition succeeded.
    const bool finished = zefReader_closeWritePartition(&writer) == 1;
    zefReader_closeZefFile(&writer);
    return finished ? dir + "/rec_1.zef" : "";
}

class FlaggedJpegWriterTest : public FlaggedJpegTest, public ::testing::WithParamInterface<bool> {};

// Both writers must lead to the same sequence of frames, so one list of expectations serves either
// parameter: true takes the writing exports, false the support writer.
TEST_P(FlaggedJpegWriterTest, WriterFlaggedPicturesReadBackAsVideoAndTextsAsText) {
    Bytes pbm = zef_test::make_pbm("mask-zone", 16, 4);
    std::vector<Bytes> records = {
        jpeg_picture(2, 0, 0, "Door contact"),
        jpeg_picture(3, 1, 0x08, ""),
        jpeg_picture(4, 2, 0x20, ""),
        jpeg_picture(5, 3, 0, "", zef_test::make_bitmap_block({pbm})),
        zef_test::make_text_record(ZEF_PIC_VERSION_TEXT, 6, 0, T0 + 4, 0, "Input 1 active", "Input 1"),
        zef_test::make_text_record(ZEF_PIC_VERSION, 7, 0, T0 + 5, 0, "Video loss", "Loss"),
        picture(1, 6),
    };
    std::string path = GetParam() ? write_through_exports("flagged_jpeg_exports", records)
                                  : write_recording("flagged_jpeg", records);
    ASSERT_TRUE(open(path));
    // The flags follow from what the record carries: an alarm gives 0x1, status 0x08 gives 0x8,
    // status 0x20 gives 0x100, and a bitmap block gives 0x10000.
    expect_picture(records[0], 2, 0x1);
    expect_picture(records[1], 3, 0x8);
    expect_picture(records[2], 4, 0x100);
    expect_picture(records[3], 5, 0x10000);
    // The bitmap of the fourth picture takes a load of its own before the next entry, so seven
    // records need eight loads.
    ASSERT_EQ(load(), static_cast<int>(pbm.size()));
    EXPECT_EQ(delivered(static_cast<int>(pbm.size())), pbm);
    EXPECT_EQ(info.stream_id, zef_test::bitmap_stream_id(pbm, 5));
    EXPECT_EQ(zefReader_getFrameSubType(&info), ZEF_VID_FORMAT_BITMAP);
    EXPECT_TRUE(zefReader_frameIsVideo(&info));
    // Both text records carry flag 0x1, just like the alarm picture at the start. The flags alone
    // therefore cannot separate text from video, and the two header versions must give the same
    // outcome.
    expect_text(6, "Input 1 active", 0x1);
    expect_text(7, "Video loss", 0x1);
    ASSERT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 6);
    EXPECT_EQ(load(), -1);
}

INSTANTIATE_TEST_SUITE_P(Writers, FlaggedJpegWriterTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "writing_exports" : "store_writer"; });

// Layout 2 splits the flags over two bytes. The third entry's 0x201 checks that the reader joins
// them again, since losing the upper bits would return 0x01. The entries' channels, 1 and 2,
// differ on purpose from the cameras in the records, 2 and 3, so the expected streams show that
// the number comes from the record's header.
TEST_F(FlaggedJpegTest, AlarmFlagOfAnOlderIndexLayoutOnAJpegPicture) {
    std::string dir = zef_test::make_temp_subdir("flagged_idxact");
    Bytes alarm = jpeg_picture(2, 0, 0x80, "Zone 1");
    Bytes text = zef_test::make_text_record(ZEF_PIC_VERSION, 3, 0, T0 + 1, 0, "Zone 1 armed", "Zone 1");
    ASSERT_TRUE(write_hand_made(dir + "/act.zef",
                                {{alarm, 0x01, T0, 0, 1}, {text, 0x01, T0 + 1, 0, 2}, {alarm, 0x201, T0 + 2, 0, 1}}, 2));
    ASSERT_TRUE(open(dir + "/act.zef"));
    expect_picture(alarm, 2, 0x01);
    expect_text(3, "Zone 1 armed", 0x01);
    expect_picture(alarm, 2, 0x201);
}

// A caller that copies a frame record into another FrameInfo (for example
// to write it) gets the same answer from the buffer.
TEST_F(FlaggedJpegTest, KindOfACopiedRecordComesFromItsBytes) {
    // No file is opened here, so the answer cannot come from anything a load left behind.
    Bytes record = jpeg_picture(2, 0, 0, "Door contact");
    std::vector<uint8_t> copy(record);
    FrameInfo other{};
    zefReader_initFrameInfo(&other, static_cast<int>(copy.size()), copy.data());
    // The same flag is set for the picture and for the text below, which leaves the bytes in the
    // buffer as what decides between them.
    other.frame_flags = 0x1;
    EXPECT_TRUE(zefReader_frameIsVideo(&other));
    EXPECT_EQ(zefReader_getFrameSubType(&other), 0);
    Bytes text = zef_test::make_text_record(ZEF_PIC_VERSION, 3, 0, T0, 0, "Zone 1 armed");
    // The same FrameInfo is pointed at the text record, so the answer given for the picture must
    // not stick.
    zefReader_initFrameInfo(&other, static_cast<int>(text.size()), text.data());
    other.frame_flags = 0x1;
    EXPECT_FALSE(zefReader_frameIsVideo(&other));
    EXPECT_EQ(zefReader_getFrameSubType(&other), 0);
    zefReader_closeZefFile(&other);
}

}  // namespace
}  // namespace loader_test
