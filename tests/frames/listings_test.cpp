// The information listings of an open file and of frame headers, and the
// picture headers made for writers: exact names and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frames/reader_state.h"
#include "services/log.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

using Listing = std::vector<std::pair<std::string, std::string>>;

// Copies the texts, so the pairs stay valid after the list is freed. It trusts n and does not look
// for an end entry.
Listing as_pairs(const ZefInfoEntry* list, int n) {
    Listing out;
    for (int i = 0; i < n; ++i) out.emplace_back(list[i].name, list[i].value);
    return out;
}

// A FrameInfo whose state holds a partition context filled by hand.
class FileListing : public ::testing::Test {
  protected:
    // The context is a plain member and was never opened, so no partition file is needed. The
    // values are picked to expose a wrong width or sign in the printed text.
    void SetUp() override {
        zefReader_initFrameInfo(&info, 0, nullptr);
        ASSERT_NE(info.state, nullptr);
        ctx.file_size = 123456;
        ctx.current_entry = 17;
        ctx.file_no = 2;
        ctx.realm_no = 0;
        // Needs all 64 bits, and is listed in hex without the 0x that the masks carry.
        ctx.first_byteno = 0x1234567890abcdefLL;
        ctx.mode = 1;
        ctx.filemode = 0;
        ctx.current_file_pos = 4096;
        ctx.data_start_offset = 388;
        ctx.flags = 0;
        ctx.max_index_entries = 0;
        // In the order of the header rows below: magic, status, first and last time, protection
        // time, offset, sections. The -1 must print with its sign.
        ctx.header = FileHeader{PARTITION_MAGIC_NO, 0, 1700000000, 1700000600, -1, 0, 5};
        ctx.data.magic_no = DATA_MAGIC_NO;
        ctx.data.n_entries = 250;
        ctx.data.status = 0;
        // Above the signed 32-bit limit: printed as signed, 4000000000 would come out as
        // -294967296.
        ctx.data.first_data_time = 4000000000u;
        ctx.data.last_data_time = 4000000600u;
        // Listed in decimal, unlike the sequence masks: 0x13 appears as 19.
        ctx.data.data_type_mask = 0x13;
        ctx.data.offset = 0;
        ctx.data.n_data_types = 3;
        ctx.data.sequence_mask[0] = 0x1;
        ctx.data.sequence_mask[1] = 0xfedcba9876543210ULL;
        ctx.data.sequence_mask[2] = 0;
        ctx.data.sequence_mask[3] = 0x77;  // beyond n_data_types: not listed
        info.state->partition = &ctx;
    }
    void TearDown() override {
        // Detaches the member context before the state goes. It must not be closed, since
        // partition_open did not make it.
        info.state->partition = nullptr;
        delete info.state;
    }
    FrameInfo info{};
    PartitionContext ctx{};
};

TEST_F(FileListing, ListsTheContextAndBothHeadersWithOneMaskPerDataType) {
    ZefInfoEntry* list = nullptr;
    int n = zefReader_getFileInfo(&info, &list);
    // 26 fixed rows plus one for each of the 3 data types.
    ASSERT_EQ(n, 29);
    ASSERT_NE(list, nullptr);
    const Listing expected = {
        {"file_size", "123456"},
        {"current_entry", "17"},
        {"file_no", "2"},
        {"realm_no", "0"},
        {"first_byteno", "1234567890abcdef"},
        {"mode", "1"},
        {"filemode", "0"},
        {"current_file_pos", "4096"},
        {"data_start_offset", "388"},
        {"flags", "0"},
        {"max_index_entries", "0"},
        {"header->magic_no", "0x0046455a"},
        {"header->status", "0"},
        {"header->first_data_time", "1700000000"},
        {"header->last_data_time", "1700000600"},
        {"header->protection_time", "-1"},
        {"header->offset", "0"},
        {"header->n_sections", "5"},
        {"data->magic_no", "0x00544144"},
        {"data->n_entries", "250"},
        {"data->status", "0"},
        {"data->first_data_time", "4000000000"},
        {"data->last_data_time", "4000000600"},
        {"data->data_type_mask", "19"},
        {"data->offset", "0"},
        {"data->n_data_types", "3"},
        {"data->sequence_mask[00]", "0x1"},
        {"data->sequence_mask[01]", "0xfedcba9876543210"},
        {"data->sequence_mask[02]", "0x0"},
    };
    // Compares names, texts and order at once, so a moved row or a changed number format fails
    // here.
    EXPECT_EQ(as_pairs(list, n), expected);
    zefReader_freeFileInfo(list);
}

TEST_F(FileListing, ADataTypeCountFromTheFileIsKeptWithinTheHeldMasks) {
    struct {
        int32_t n_data_types;
        // The number of masks listed is the count held between 0 and 16: 17 and 1 << 30 both give
        // 26 + 16 = 42 rows, -5 gives 26.
        int entries;
    } cases[] = {{16, 42}, {17, 42}, {1 << 30, 42}, {0, 26}, {-5, 26}};
    for (const auto& c : cases) {
        ctx.data.n_data_types = c.n_data_types;
        ZefInfoEntry* list = nullptr;
        int n = zefReader_getFileInfo(&info, &list);
        EXPECT_EQ(n, c.entries) << c.n_data_types;
        ASSERT_NE(list, nullptr);
        // Only the number of mask rows is limited; row 25 still shows the count as the file has
        // it, such as 17 or -5.
        EXPECT_EQ(std::string(list[25].value), std::to_string(c.n_data_types));
        if (n == 42) {
            EXPECT_STREQ(list[41].name, "data->sequence_mask[15]");
        }
        zefReader_freeFileInfo(list);
    }
}

TEST_F(FileListing, NothingWithoutRecordStateOrOpenFile) {
    ZefInfoEntry* list = reinterpret_cast<ZefInfoEntry*>(this);  // must be overwritten
    // Failure here is 0 with a null list, whereas the index listing answers -1.
    EXPECT_EQ(zefReader_getFileInfo(nullptr, &list), 0);
    EXPECT_EQ(list, nullptr);
    info.state->partition = nullptr;
    list = reinterpret_cast<ZefInfoEntry*>(this);
    EXPECT_EQ(zefReader_getFileInfo(&info, &list), 0);
    EXPECT_EQ(list, nullptr);
    FrameInfo stateless{};
    EXPECT_EQ(zefReader_getFileInfo(&stateless, &list), 0);
    // A null place for the list is accepted and also gives 0.
    EXPECT_EQ(zefReader_getFileInfo(&info, nullptr), 0);
}

// A header with every listed field set to something other than zero. The negative sizes and
// offsets, the time above the signed 32-bit limit and the full alarm mask each check a number
// format.
PicHeader gate_picture() {
    PicHeader p{};
    p.version = ZEF_PIC_VERSION;
    p.mode = 1;
    p.cam = 3;
    p.vid_format = 1;
    p.start_offset = 40;
    p.size = 23456;
    p.max_size = -1;
    p.target_size = 30000;
    p.factor = 75;
    p.alm_bitmask_hi = 0xA0;
    p.status = 0x10000;
    p.session_time = 3000000000u;
    p.milliseconds = 250;
    // Copies the four letters without a NUL; the listing must still show exactly these four.
    std::memcpy(p.res, "MJPG", 4);
    std::strcpy(p.title, "Gate");
    std::strcpy(p.alarm, "Motion");
    // In the order source width and height, target width and height, then the pixel and line
    // offsets.
    p.format = PicFormat{704, 576, 352, 288, 8, 16};
    std::strcpy(p.locale, "en_GB");
    p.utc_offset = -300;
    p.alm_bitmask = 0xFFFFFFFF;
    return p;
}

TEST(ImageListing, APictureHeaderGivesItsTwentyFiveFields) {
    PicHeader p = gate_picture();
    ZefInfoEntry* list = nullptr;
    int n = zefReader_getImageInfo(&p, &list);
    // The row numbers used in the next test, 14, 15 and 22 for title, alarm and locale, come from
    // this order.
    ASSERT_EQ(n, 25);
    const Listing expected = {
        {"version", "0xdecade11"},
        {"mode", "0x00000001"},
        {"cam", "3"},
        {"vid_format", "1"},
        {"start_offset", "40"},
        {"size", "23456"},
        {"max_size", "-1"},
        {"target_size", "30000"},
        {"factor", "75"},
        {"alm_bitmask_hi", "0xa0"},
        {"status", "0x10000"},
        {"session_time", "3000000000"},
        {"milliseconds", "250"},
        {"res", "MJPG"},
        {"title", "Gate"},
        {"alarm", "Motion"},
        {"format.src_pixels", "704"},
        {"format.src_lines", "576"},
        {"format.target_pixels", "352"},
        {"format.target_lines", "288"},
        {"format.pixel_offset", "8"},
        {"format.line_offset", "16"},
        {"locale", "en_GB"},
        {"utc_offset", "-300"},
        {"alm_bitmask", "0xffffffff"},
    };
    EXPECT_EQ(as_pairs(list, n), expected);
    zefReader_freeImageInfo(list);
}

// The header stays otherwise valid. Since utc_offset is -300, none of its bytes is zero, so a text
// read past the end of locale would show extra characters.
TEST(ImageListing, TextFieldsWithoutTheirNulStayWithinTheField) {
    PicHeader p = gate_picture();
    std::memset(p.title, 'T', sizeof p.title);    // 31 characters, no NUL
    std::memset(p.alarm, 'A', sizeof p.alarm);
    std::memset(p.locale, 'L', sizeof p.locale);  // followed by utc_offset bytes
    ZefInfoEntry* list = nullptr;
    ASSERT_EQ(zefReader_getImageInfo(&p, &list), 25);
    EXPECT_EQ(std::string(list[14].value), std::string(31, 'T'));
    EXPECT_EQ(std::string(list[15].value), std::string(31, 'A'));
    // locale holds 30 characters, one fewer than title and alarm.
    EXPECT_EQ(std::string(list[22].value), std::string(30, 'L'));
    zefReader_freeImageInfo(list);
}

TEST(ImageListing, AnAudioHeaderGivesSevenFieldsWithItsMillisecondsAsStored) {
    // In the order version, mode, channel, start offset, size, seconds, milliseconds. The 1500 is
    // more than a second on purpose: it must be listed as it is and not carried into the seconds.
    AudHeader a{ZEF_AUD_VERSION, 0x11, 2, 0, 640, 1700000000u, 1500};
    ZefInfoEntry* list = nullptr;
    // The same call as for pictures: the header is passed without a type, so what it contains
    // decides between 7 and 25 rows.
    int n = zefReader_getImageInfo(&a, &list);
    ASSERT_EQ(n, 7);
    const Listing expected = {
        {"version", "0x00abcdef"}, {"mode", "0x00000011"},         {"channel", "2"},        {"start_offset", "0"},
        {"size", "640"},           {"session_time", "1700000000"}, {"milliseconds", "1500"},
    };
    EXPECT_EQ(as_pairs(list, n), expected);
    zefReader_freeImageInfo(list);
}

TEST(ImageListing, AnythingElseIsReportedAndTheListingStillHandedOut) {
    uint32_t layout[5] = {ZEF_LAYOUT_MAGIC, 1, 0, 0, 0};
    // Two ways to have no frame: a header of another kind, and no header at all. Both must end the
    // same.
    for (const void* header : {static_cast<const void*>(layout), static_cast<const void*>(nullptr)}) {
        // A new capture for each round, so the message has to come from that round's call.
        zef_test::LogCapture log;
        ZefInfoEntry* list = nullptr;
        // 0 rows does not mean no list: the list has an empty first entry and is freed as usual,
        // unlike the null list of zefReader_getFileInfo.
        EXPECT_EQ(zefReader_getImageInfo(header, &list), 0);
        EXPECT_TRUE(log.has("No frame data available", LOG_ERROR));
        ASSERT_NE(list, nullptr);  // the caller frees it in every case
        EXPECT_STREQ(list[0].name, "");
        zefReader_freeImageInfo(list);
    }
}

TEST(PictureHeader, GeneratedHeaderCarriesTheArgumentsAndNothingElse) {
    const char* title = "A camera title of forty characters, yes!";  // 40 characters
    ASSERT_EQ(std::strlen(title), 40u);
    // The time is in milliseconds and is split by 1000: 1700000000250 becomes 1700000000 seconds
    // and 250 milliseconds.
    PicHeader* p = zefReader_generatePicHeader(4, 3, 5000, 1700000000250LL, title, 640, 480, 60);
    ASSERT_NE(p, nullptr);
    PicHeader expected{};
    expected.version = ZEF_PIC_VERSION;
    expected.cam = 4;
    // 3 is passed through unchanged; the generator does not limit the format to the known ones.
    expected.vid_format = 3;
    expected.size = 5000;
    expected.session_time = 1700000000u;
    expected.milliseconds = 250;
    // title has 31 bytes, so 30 of the 40 characters fit and the zeroed last byte ends the text.
    std::memcpy(expected.title, title, 30);
    // One width and one height are passed in, and each is stored as both source and target.
    expected.format.src_pixels = expected.format.target_pixels = 640;
    expected.format.src_lines = expected.format.target_lines = 480;
    expected.utc_offset = 60;
    EXPECT_STREQ(p->title, "A camera title of forty charac");
    // Compares the whole struct, so a field that no argument sets, such as mode or factor, must be
    // zero.
    EXPECT_EQ(0, std::memcmp(p, &expected, sizeof expected));
    zefReader_freePicHeader(p);

    // A null title gives an empty one, and a time below 1000 leaves 0 seconds with all of it in
    // the milliseconds.
    PicHeader* untitled = zefReader_generatePicHeader(1, 0, 0, 999, nullptr, 0, 0, 0);
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->session_time, 0u);
    EXPECT_EQ(untitled->milliseconds, 999u);
    EXPECT_STREQ(untitled->title, "");
    zefReader_freePicHeader(untitled);
}

TEST(FrameTimes, PrintsBothFirstTimes) {
    FrameInfo info{};
    info.index_time = 1700000000u;
    // Beyond the signed 32-bit range, so the time must be printed as unsigned.
    info.image_time = 4000000000u;
    testing::internal::CaptureStdout();
    int n = zefReader_printFrameTimes(&info);
    // Pushes buffered text out to the capture before it is read back.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "First frame index time  = 1700000000\nFirst frame image time  = 4000000000\n");
    // The result is the length of the second line alone, 37 characters with its newline, not the
    // 74 of both.
    EXPECT_EQ(n, static_cast<int>(std::strlen("First frame image time  = 4000000000\n")));
}

}  // namespace
