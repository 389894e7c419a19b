// What each kind of record looks like after loading: audio, layout and text
// records, the text of a picture, corrupt headers and records that do not
// fit into the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "frames/loader_fixture.h"

namespace loader_test {
namespace {

using zef_test::LogCapture;

// Builds recordings out of hand-made records, opens them and checks what load() leaves in info, in
// the caller's buffer and in the log. write_recording takes bare records, while write_hand_made
// also takes the index flags and times of each entry, which lets a test index a damaged or unusual
// record as it likes. Each test must open its file before loading, and each load() then moves on
// by one frame. A good picture next to the record under test shows that reading goes on past it.
// Three parameterized suites cover picture texts, corrupt headers and records with bad bounds.
TEST_F(LoaderTest, AudioFrameOnItsChannelStream) {
    zef_test::AudioSpec audio;
    audio.channel = 2;
    audio.mode = 9;
    audio.gap = 4;
    audio.session_time = T0 + 1;
    audio.milliseconds = 2250;
    audio.payload = Bytes(120, 0x42);
    std::string path = write_recording("audio", {picture(1, 0), zef_test::make_audio_record(audio)});
    ASSERT_TRUE(open(path));
    ASSERT_GT(load(), 0);
    ASSERT_EQ(load(), 120);
    // The channel times 256: 2 * 256 = 512.
    EXPECT_EQ(info.stream_id, 512);
    // An audio record counts whole: 28 bytes of header, the gap of 4 and the payload make 152,
    // while load() returns the 120 payload bytes alone.
    EXPECT_EQ(info.record_size, 28 + 4 + 120);
    EXPECT_EQ(info.image_time, T0 + 1);
    // 2250 ms is reduced modulo 1000, and the two whole seconds are not carried into image_time,
    // which stays T0 + 1.
    EXPECT_EQ(info.image_ms, 250);
    EXPECT_EQ(info.text, nullptr);
    EXPECT_EQ(delivered(120), audio.payload);
    EXPECT_EQ(info.frame_flags, 2u);
    EXPECT_TRUE(zefReader_frameIsAudio(&info));
    EXPECT_FALSE(zefReader_frameIsVideo(&info));
    EXPECT_EQ(zefReader_getFrameSubType(&info), 9);
}

// Layout records are indexed by the older layouts only (flag 0x80).
TEST_F(LoaderTest, LayoutRecordOnTheCameraTimes65536Stream) {
    std::string dir = zef_test::make_temp_subdir("layout");
    Bytes payload = {1, 2, 3, 4, 5, 6, 7};
    std::vector<HandEntry> entries = {
        {picture(3, 0), 0, T0, 0, 2},
        {zef_test::make_layout_record(3, T0 + 1, 40, payload), 0x80, T0 + 1, 40, 2},
    };
    ASSERT_TRUE(write_hand_made(dir + "/lay.zef", entries, 1));
    ASSERT_TRUE(open(dir + "/lay.zef"));
    ASSERT_GT(load(), 0);
    ASSERT_EQ(load(), 7);
    // Camera 3 * 65536 = 196608, well away from the small id an audio channel gives.
    EXPECT_EQ(info.stream_id, 196608);
    // The payload starts behind a 20-byte header, and info.data points into the caller's own
    // buffer rather than at a copy.
    EXPECT_EQ(info.data, buffer.data() + 20);
    EXPECT_EQ(delivered(7), payload);
    // Unlike an audio record, a layout record reports its payload size only, without the 20 header
    // bytes.
    EXPECT_EQ(info.record_size, 7);
    EXPECT_EQ(info.image_ms, 40);
    EXPECT_EQ(info.text, nullptr);
    EXPECT_FALSE(zefReader_frameIsVideo(&info));
    EXPECT_FALSE(zefReader_frameIsAudio(&info));
    EXPECT_EQ(zefReader_getFrameSubType(&info), 0);
}

struct TextCase {
    // Goes into the test name and the recording's name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text_block;  // without its NUL; "" = none
    std::string comment;     // "" = no comment segment
    std::string expected;    // "" = text null
};

class PictureTextTest : public LoaderTest, public ::testing::WithParamInterface<TextCase> {};

// The comment replaces the text block only when it is strictly longer: "front door" (10) beats
// "gate" (4), but "door" (4) against "gate" (4) leaves the text block in place.
TEST_P(PictureTextTest, LongerCommentWinsElseTheTextBlock) {
    const TextCase& c = GetParam();
    zef_test::VideoSpec recipe;
    if (!c.text_block.empty()) recipe.text_block = c.text_block + '\n';  // the last byte becomes NUL
    // The extra segment "first" shows that the later comment is the one that counts. At 5
    // characters it would beat "gate" in the equal_length case, yet "gate" is expected there, and
    // comment_only expects "door".
    recipe.payload = zef_test::make_jpeg_payload(c.comment.empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{"first", c.comment});
    std::string path = write_recording(std::string("text_") + c.name, {zef_test::make_video_record(recipe)});
    ASSERT_TRUE(open(path));
    ASSERT_EQ(load(), static_cast<int>(recipe.payload.size()));
    if (c.expected.empty()) {
        EXPECT_EQ(info.text, nullptr);
    } else {
        ASSERT_NE(info.text, nullptr);
        EXPECT_STREQ(info.text, c.expected.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PictureTextTest,
    ::testing::Values(TextCase{"comment_longer", "gate", "front door", "front door"},
                      TextCase{"equal_length", "gate", "door", "gate"},
                      TextCase{"comment_shorter", "main gate", "door", "main gate"},
                      TextCase{"comment_only", "", "door", "door"},
                      TextCase{"text_block_only", "gate", "", "gate"}, TextCase{"neither", "", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// One picture header with a single field out of order; the other two keep values that pass.
struct CorruptCase {
    const char* name;
    int cam;
    int vid_format;
    uint32_t version;
};

class CorruptHeaderTest : public LoaderTest, public ::testing::WithParamInterface<CorruptCase> {};

// The bad picture sits between two good ones. Its load returns 0 rather than an end or a lasting
// failure, and the load after it delivers the third record.
TEST_P(CorruptHeaderTest, CostsOneFrame) {
    zef_test::VideoSpec bad;
    bad.cam = GetParam().cam;
    bad.vid_format = GetParam().vid_format;
    bad.version = GetParam().version;
    bad.session_time = T0 + 1;
    bad.payload = Bytes(50, 1);
    std::string dir = zef_test::make_temp_subdir(std::string("corrupt_") + GetParam().name);
    std::vector<HandEntry> entries = {{picture(1, 0), 0, T0, 0, 0},
                                      {zef_test::make_video_record(bad), 0, T0 + 1, 0, 0},
                                      {picture(1, 2), 0, T0 + 2, 0, 0}};
    ASSERT_TRUE(write_hand_made(dir + "/c.zef", entries, 5));
    ASSERT_TRUE(open(dir + "/c.zef"));
    ASSERT_GT(load(), 0);
    // Captures from here on, so messages from opening the file and from the first picture play no
    // part.
    LogCapture log;
    EXPECT_EQ(load(), 0);
    char expected[128];
    // The message gives the version whichever field was bad, so for cam_0, cam_33 and
    // vid_format_13 both numbers printed are the same.
    std::snprintf(expected, sizeof expected, "Corrupt video header version=0x%08X (expected 0x%08X)\n",
                  GetParam().version, ZEF_PIC_VERSION);
    EXPECT_TRUE(log.has(expected, ZEF_LOG_ERROR));
    ASSERT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 2);
}

INSTANTIATE_TEST_SUITE_P(Headers, CorruptHeaderTest,
                         ::testing::Values(CorruptCase{"cam_0", 0, 0, ZEF_PIC_VERSION},
                                           CorruptCase{"cam_33", 33, 0, ZEF_PIC_VERSION},
                                           CorruptCase{"vid_format_13", 1, 13, ZEF_PIC_VERSION},
                                           CorruptCase{"text_version", 1, 0, ZEF_PIC_VERSION_TEXT}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoaderTest, CorruptAudioAndUnknownRecordsCostOneFrameEach) {
    Bytes bad_audio = zef_test::make_audio_record({});
    // The version is stored low byte first, so this turns 0x00ABCDEF into 0x00ABCD10 (0xEF ^ 0xFF
    // = 0x10).
    bad_audio[0] ^= 0xFF;
    Bytes unknown(64, 0x33);
    std::string dir = zef_test::make_temp_subdir("corrupt_other");
    ASSERT_TRUE(write_hand_made(dir + "/c.zef",
                                {{bad_audio, 0x2, T0, 0, 0}, {unknown, 0x1, T0 + 1, 0, 0}, {picture(1, 2), 0, T0 + 2, 0, 0}},
                                5));
    ASSERT_TRUE(open(dir + "/c.zef"));
    LogCapture log;
    EXPECT_EQ(load(), 0);
    EXPECT_TRUE(log.has("Corrupt audio header version=0x00ABCD10 (expected 0x00ABCDEF)\n", ZEF_LOG_ERROR));
    // The header is still in the caller's buffer after the failure, and its size reads 0, so code
    // that looks at it finds no payload.
    AudHeader aud;
    std::memcpy(&aud, buffer.data(), sizeof aud);
    EXPECT_EQ(aud.size, 0);
    EXPECT_EQ(load(), 0);
    // 64 bytes of 0x33 read as version 0x33333333. The record is first reported as a bad video
    // header, then as an unknown type at debug level.
    EXPECT_TRUE(log.has("Corrupt video header version=0x33333333 (expected 0xDECADE11)\n", ZEF_LOG_ERROR));
    EXPECT_TRUE(log.has("Unknown frame type.  Ignoring\n", ZEF_LOG_DEBUG));
    EXPECT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 2);
}

// Records whose parts do not fit into what was read into the caller's
// buffer: each is a failed read, and the next frame is delivered.
struct BoundsCase {
    const char* name;
    int buffer_size;
    // The whole record as it is written to the file, damage included.
    Bytes record;
    // Index flags of the entry: 0 or 0x20 for a picture, 0x80 for a layout record, 0x1 for a text
    // record.
    uint32_t flags;
};

Bytes oversized_payload() {
    zef_test::VideoSpec recipe;
    recipe.payload = Bytes(600, 7);
    return zef_test::make_video_record(recipe);
}
Bytes size_beyond_record() {
    zef_test::VideoSpec recipe;
    recipe.payload = Bytes(100, 7);
    // The header claims 3000 bytes where 100 follow. That would fit the 4096-byte buffer, so only
    // a check against the record's own length catches it.
    recipe.size_override = 3000;
    return zef_test::make_video_record(recipe);
}
Bytes text_block_beyond_record() {
    Bytes r = picture(1, 1);
    PicHeader pic;
    std::memcpy(&pic, r.data(), sizeof pic);
    pic.start_offset = 0xFFFFFF00u;  // would wrap a 32-bit sum
    std::memcpy(r.data(), &pic, sizeof pic);
    return r;
}
Bytes bare_scan_without_room() {
    zef_test::VideoSpec recipe;
    recipe.mode = zef_test::PIC_MODE_BARE_SCAN;
    recipe.payload = Bytes(200, 0x11);
    // The record alone fits into 800 bytes; it fails because 368 + 625 = 993.
    return zef_test::make_video_record(recipe);  // 368 bytes; + 625 > 800
}
// The picture announces a bitmap block, but the record ends with the
// payload's padding (or inside the block's first two words): there is no
// block to look at. (A block whose declared length alone overstates the record is
// only a bad block: see the bitmap tests.)
Bytes bitmap_block_beyond_record() {
    zef_test::VideoSpec recipe;
    recipe.vid_format = 3;
    recipe.payload = Bytes(10, 7);
    recipe.status = zef_test::PIC_STATUS_BITMAP_BLOCK;
    return zef_test::make_video_record(recipe);
}
Bytes bitmap_header_cut() {
    zef_test::VideoSpec recipe;
    recipe.vid_format = 3;
    recipe.payload = Bytes(10, 7);
    recipe.bitmap_block = {31, 0, 0, 0, 1, 0};  // the count word cut after two bytes
    return zef_test::make_video_record(recipe);
}
Bytes layout_beyond_record() {
    Bytes r = zef_test::make_layout_record(1, T0 + 1, 0, Bytes(10, 1));
    // Changes the low byte of the size from 10 to 200, while only 10 payload bytes were written.
    r[8] = 200;  // size
    return r;
}
Bytes text_beyond_record() {
    Bytes r = zef_test::make_text_record(ZEF_PIC_VERSION_TEXT, 1, 0, T0 + 1, 0, "door open", "alarm");
    r[20] = 0xF0;  // size 240 in a record of about 180 bytes
    return r;
}

class BoundsTest : public LoaderTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, FailedReadCostsThatFrame) {
    const BoundsCase& c = GetParam();
    // The loader is told of buffer_size bytes only; the 64 bytes of 0xA5 behind them reveal a
    // write past the end.
    std::vector<uint8_t> guarded(static_cast<size_t>(c.buffer_size) + 64, 0xA5);
    // Points info at the guarded buffer instead of the fixture's, so it has to come before the
    // first load.
    zefReader_initFrameInfo(&info, c.buffer_size, guarded.data());
    std::string dir = zef_test::make_temp_subdir(std::string("bounds_") + c.name);
    Bytes good = picture(2, 2);
    ASSERT_TRUE(write_hand_made(dir + "/b.zef", {{c.record, c.flags, T0 + 1, 0, 0}, {good, 0, T0 + 2, 0, 1}}, 5));
    ASSERT_TRUE(open(dir + "/b.zef"));
    LogCapture log;
    // The value may be 0 or negative, as the cases need not fail alike; a positive one would mean
    // a delivered frame.
    EXPECT_LE(load(), 0);
    EXPECT_EQ(log.count_containing("Failed read from " + dir + "/b.zef read = "), 1);
    // A picture's or audio block's message names the size its header gives.
    const bool video = c.flags == 0 || (c.flags & 0x20) != 0;
    if (video) {
        int32_t size = 0;
        // Takes the size from the damaged header itself, so the message is expected to say 600 for
        // the oversized payload and 3000 for the overstated one.
        std::memcpy(&size, c.record.data() + offsetof(PicHeader, size), 4);
        EXPECT_EQ(log.count_containing(", framebuffer = " + std::to_string(c.buffer_size) + ", wanted " +
                                       std::to_string(size) + "\n"),
                  1);
    }
    for (size_t i = static_cast<size_t>(c.buffer_size); i < guarded.size(); ++i)
        ASSERT_EQ(guarded[i], 0xA5) << "written past the buffer at " << i;
    ASSERT_EQ(load(), static_cast<int>(payload_of(good).size()));
    EXPECT_EQ(info.image_time, T0 + 2);
    // Camera 2, where the damaged records use other ids or none, so leftovers of the failed read
    // cannot pass for this picture.
    EXPECT_EQ(info.stream_id, 2);
}

// Buffers of 500 and 800 bytes make the buffer the limit. The 4096-byte ones are larger than the
// sizes of 3000, 200 and 240 claimed in the headers, so there the end of the record is the limit.
INSTANTIATE_TEST_SUITE_P(Records, BoundsTest,
                         ::testing::Values(BoundsCase{"payload_not_below_buffer", 500, oversized_payload(), 0},
                                           BoundsCase{"size_beyond_record", 4096, size_beyond_record(), 0},
                                           BoundsCase{"text_block_beyond_record", 4096, text_block_beyond_record(), 0},
                                           BoundsCase{"no_room_for_jpeg_header", 800, bare_scan_without_room(), 0},
                                           BoundsCase{"bitmap_block_beyond_record", 4096, bitmap_block_beyond_record(),
                                                      0x20},
                                           BoundsCase{"bitmap_header_cut", 4096, bitmap_header_cut(), 0x20},
                                           BoundsCase{"layout_beyond_record", 4096, layout_beyond_record(), 0x80},
                                           BoundsCase{"text_beyond_record", 4096, text_beyond_record(), 0x1}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loader_test
