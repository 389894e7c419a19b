// The getters: what they report about the open file and the frame in the
// buffer, and their answers without one.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frames/reader_state.h"
#include "services/settings.h"
#include "session_helpers.h"
#include "store/partition.h"

namespace session_test {
namespace {

// Tests the reporting functions in three steps: time arithmetic on records filled by hand, getters
// that read a picture header at the start of a buffer, and getters that need an open file. The
// answers for missing or short input are tested along with the good ones, including which of the
// caller's variables stay as they were. Tests on an open file write their own recording first and
// open it themselves, so a test can alter the file in between.
constexpr uint32_t T = 1600000000;

// ---- frame times ------------------------------------------------------------

struct DelayCase {
    uint32_t later_s;
    int32_t later_ms;
    uint32_t earlier_s;
    int32_t earlier_ms;
    // In milliseconds. 0 is also the answer for an unset time or for seconds in the wrong order,
    // while a wrong order within one second gives a negative delay.
    int expected;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.later_s << "." << c.later_ms << " after " << c.earlier_s << "." << c.earlier_ms;
}

class DelayTimes : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayTimes, ImageAndIndexDelays) {
    const DelayCase& c = GetParam();
    FrameInfo later{}, earlier{};
    // Image and index times get the same figures, so one expected value serves both getters.
    later.image_time = later.index_time = c.later_s;
    later.image_ms = later.index_ms = c.later_ms;
    earlier.image_time = earlier.index_time = c.earlier_s;
    earlier.image_ms = earlier.index_ms = c.earlier_ms;
    EXPECT_EQ(zefReader_getImageDelayTime(&later, &earlier), c.expected);
    EXPECT_EQ(zefReader_getIndexDelayTime(&later, &earlier), c.expected);
}

// The first case is (100 - 99) * 1000 + 20 - 980 = 40. In the last one the difference of
// 0x80000000 seconds times 1000 wraps in 32 unsigned bits and comes out as 0.
INSTANTIATE_TEST_SUITE_P(Cases, DelayTimes,
                         ::testing::Values(DelayCase{100, 20, 99, 980, 40},      // across a second
                                           DelayCase{100, 500, 100, 200, 300},  // same second
                                           DelayCase{100, 200, 100, 500, -300}, // same second, earlier ms later
                                           DelayCase{99, 980, 100, 20, 0},      // earlier after later
                                           DelayCase{0, 20, 99, 980, 0},        // later unset
                                           DelayCase{100, 20, 0, 980, 0},       // earlier unset
                                           DelayCase{0x80000001u, 0, 1, 0, static_cast<int>(0x80000000u * 1000u)}));

TEST(DelayTimes, OnlyTheirOwnTimesCount) {
    FrameInfo later{}, earlier{};
    later.image_time = 100;
    earlier.image_time = 99;
    // The image times are both set and give 1000, so the 0 from the index getter shows that it
    // does not fall back on them.
    later.index_time = 50;  // index times unset on the earlier frame
    EXPECT_EQ(zefReader_getImageDelayTime(&later, &earlier), 1000);
    EXPECT_EQ(zefReader_getIndexDelayTime(&later, &earlier), 0);
    EXPECT_EQ(zefReader_getImageDelayTime(nullptr, &earlier), 0);
    EXPECT_EQ(zefReader_getIndexDelayTime(&later, nullptr), 0);
}

TEST(PicTime, IncrementCarriesIntoTheSeconds) {
    PicHeader pic{};
    pic.session_time = T;
    pic.milliseconds = 900;
    // 900 + 2350 = 3250 ms: three seconds are carried and 250 ms stay. The return value is the new
    // millisecond part, not the step.
    EXPECT_EQ(zefReader_incrementPicTime(&pic, 2350), 250u);
    EXPECT_EQ(pic.session_time, T + 3);
    EXPECT_EQ(zefReader_incrementPicTime(&pic, 0), 250u);
    EXPECT_EQ(pic.session_time, T + 3);
    // A step that overflows 32 bits of milliseconds still carries correctly.
    EXPECT_EQ(zefReader_incrementPicTime(&pic, 0xFFFFFFFFu), (250u + 4294967295u % 1000u) % 1000u);
    // 250 + 4294967295 = 4294967545 ms, which is 4294967 s and 545 ms. Added in 32 bits, the sum
    // would wrap to 249 and carry nothing.
    EXPECT_EQ(pic.session_time, T + 3 + static_cast<uint32_t>((250ull + 0xFFFFFFFFull) / 1000));
    EXPECT_EQ(zefReader_incrementPicTime(nullptr, 5), 0u);
}

TEST(PicTime, SetKeepsTheLow16BitsOfTheMilliseconds) {
    PicHeader pic{};
    zefReader_setPicTime(&pic, T, 0x12345);
    EXPECT_EQ(pic.session_time, T);
    // The field keeps 0x12345 & 0xFFFF; the excess is dropped, not carried into the seconds.
    EXPECT_EQ(pic.milliseconds, 0x2345u);
    // There is no result to compare: the test is that the call returns.
    zefReader_setPicTime(nullptr, T, 1);
}

// ---- the frame in the buffer ---------------------------------------------------

class FrameGetters : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(buffer, 0, sizeof buffer);
        // The getters expect the picture header at the very start of the buffer, so the fixture
        // lays one over its first bytes.
        PicHeader* pic = reinterpret_cast<PicHeader*>(buffer);
        pic->version = ZEF_PIC_VERSION;
        pic->cam = 7;
        std::strcpy(pic->title, "Entrance");
        pic->format.target_pixels = 704;
        pic->format.target_lines = 576;
        pic->utc_offset = -300;
        info.buffer = buffer;
        info.buffer_size = sizeof buffer;
    }
    // Has to be larger than a PicHeader. It belongs to the fixture, and info merely points into
    // it, so there is nothing to free.
    uint8_t buffer[512];
    FrameInfo info{};
};

TEST_F(FrameGetters, CameraCopiesATitleThatFits) {
    char title[16] = "unchanged";
    // The return value is the camera number, not a title length. A title that does not fit
    // therefore shows only in the text being left alone.
    EXPECT_EQ(zefReader_getCamera(&info, title, 9), 7);
    EXPECT_STREQ(title, "Entrance");
    std::strcpy(title, "unchanged");
    EXPECT_EQ(zefReader_getCamera(&info, title, 8), 7);  // 8 characters need 9 bytes
    EXPECT_STREQ(title, "unchanged");
    EXPECT_EQ(zefReader_getCamera(&info, nullptr, 100), 7);
}

TEST_F(FrameGetters, AnUnterminatedTitleIsReadWithinItsField) {
    PicHeader* pic = reinterpret_cast<PicHeader*>(buffer);
    // Leaves no terminating zero in the field. Both getters must then stop at 31 characters and
    // write the zero themselves, as the target arrays start out with arbitrary contents.
    std::memset(pic->title, 'x', sizeof pic->title);
    char title[64];
    EXPECT_EQ(zefReader_getCamera(&info, title, sizeof title), 7);
    EXPECT_EQ(std::string(title), std::string(31, 'x'));
    char name[64];
    EXPECT_EQ(zefReader_getStreamName(buffer, sizeof(PicHeader), name, sizeof name), 31);
    EXPECT_EQ(std::string(name), std::string(31, 'x'));
}

TEST_F(FrameGetters, SizeAndUtcOffset) {
    int w = 0, h = 0;
    // Success is reported by returning the record itself, failure by a null pointer.
    EXPECT_EQ(zefReader_getFrameSize(&info, &w, &h), &info);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(zefReader_getUTCOffset(&info), -300);
}

TEST_F(FrameGetters, ABufferTooSmallForAHeaderIsNotRead) {
    // One byte short. The bytes are still there, so the test shows that the getters go by the
    // stated size.
    info.buffer_size = sizeof(PicHeader) - 1;
    // A value no frame size has, so that a write on the failure path would show.
    int w = -5;
    char title[32] = "unchanged";
    EXPECT_EQ(zefReader_getCamera(&info, title, sizeof title), -1);
    EXPECT_STREQ(title, "unchanged");
    EXPECT_EQ(zefReader_getFrameSize(&info, &w, nullptr), nullptr);
    EXPECT_EQ(w, -5);
    // 0 is the failure answer here, and it cannot be told from a true offset of 0.
    EXPECT_EQ(zefReader_getUTCOffset(&info), 0);
    // The other way round: a sufficient size with no buffer behind it.
    info.buffer = nullptr;
    info.buffer_size = sizeof buffer;
    EXPECT_EQ(zefReader_getCamera(&info, title, sizeof title), -1);
    EXPECT_EQ(zefReader_getFrameSize(&info, &w, nullptr), nullptr);
}

TEST_F(FrameGetters, StreamName) {
    char name[32];
    EXPECT_EQ(zefReader_getStreamName(buffer, sizeof(PicHeader), name, sizeof name), 8);
    EXPECT_STREQ(name, "Entrance");
    std::strcpy(name, "unchanged");
    EXPECT_EQ(zefReader_getStreamName(buffer, sizeof(PicHeader) - 1, name, sizeof name), 0);
    // Unlike zefReader_getCamera, which leaves the text alone on failure, this getter empties it.
    EXPECT_STREQ(name, "");
    std::strcpy(name, "unchanged");
    // Eight characters need nine bytes. The name is not shortened to fit: the result is empty with
    // length 0.
    EXPECT_EQ(zefReader_getStreamName(buffer, sizeof(PicHeader), name, 8), 0);
    EXPECT_STREQ(name, "");
}

struct DateCase {
    uint32_t image_time;
    uint32_t index_time;
    // Counts the terminating zero, so 11 leaves room for the ten characters of 2013-05-01. Has to
    // stay below 80, because the test looks at text[capacity].
    int capacity;
    const char* expected;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << "image " << c.image_time << " index " << c.index_time << " capacity " << c.capacity;
}

class StreamDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(StreamDate, FormatsTheFrameTimeInUtc) {
    const DateCase& c = GetParam();
    FrameInfo info{};
    info.image_time = c.image_time;
    info.index_time = c.index_time;
    char text[80];
    // Filled with a mark the formatted date cannot contain, so that a write past the capacity is
    // noticed.
    std::memset(text, '#', sizeof text);
    int n = zefReader_getStreamDate(&info, text, c.capacity);
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    EXPECT_EQ(text[c.capacity], '#');  // nothing written past the capacity
}

// 1367417220 is 2013-05-01 14:07:00 UTC.
INSTANTIATE_TEST_SUITE_P(Cases, StreamDate,
                         ::testing::Values(DateCase{1367417220, 0, 64, "2013-05-01 14:07Z"},
                                           DateCase{0, 1367417259, 64, "2013-05-01 14:07Z"},  // index time
                                           DateCase{1367417220, 5, 64, "2013-05-01 14:07Z"},   // image first
                                           DateCase{0, 0, 64, ""},
                                           DateCase{0x80000000u, 0, 64, ""},  // negative as a time
                                           DateCase{1367417220, 0, 11, "2013-05-01"}));

// ---- the open file ------------------------------------------------------------

TEST(NoSession, GettersAnswerWithoutARecordStateOrFile) {
    FrameInfo empty{};
    FrameInfo no_file{};
    // The three records stand for three stages: no record, a zeroed one without a state, and one
    // that has a state but no open file.
    zefReader_initFrameInfo(&no_file, 0, nullptr);
    char text[16];
    // 5 is none of the failure answers, so finding it afterwards shows that the getters wrote
    // nothing.
    int flag = 5, pos = 5, count = 5;
    for (FrameInfo* f : {static_cast<FrameInfo*>(nullptr), &empty, &no_file}) {
        EXPECT_EQ(zefReader_getFilelist(f, nullptr), 0);
        EXPECT_EQ(zefReader_getFilename(f, text, sizeof text), -1);
        EXPECT_EQ(zefReader_getStartTime(f, &flag), -1);
        EXPECT_EQ(zefReader_getEndTime(f, &flag), -1);
        EXPECT_EQ(zefReader_getFrameCount(f), -1);
        EXPECT_EQ(zefReader_getIndexData(f, &pos, &count, nullptr, nullptr), 0);
        EXPECT_EQ(zefReader_getCamera(f, text, sizeof text), -1);
        EXPECT_EQ(zefReader_getFrameSize(f, &pos, &count), nullptr);
    }
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(count, 5);
    // Of the three, no_file alone went through zefReader_initFrameInfo, so it alone is closed.
    zefReader_closeZefFile(&no_file);
}

class OpenFileGetters : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        path = fresh_folder("getters") + "/cam_001.zef";
        // Written out of order: T + 3 is first and T + 5 last, while the smallest and largest
        // times are T + 1 and T + 8. Getters that sorted the times would fail the tests below.
        ASSERT_TRUE(write_partition(path, {T + 3, T + 1, T + 8, T + 5}));
    }
    std::string path;
};

TEST_F(OpenFileGetters, TimesCountAndPosition) {
    ASSERT_TRUE(open(path));
    // Starts at -1, which is neither answer: 1 means that the file header and the data header
    // agree, 0 that they differ.
    int same = -1;
    EXPECT_EQ(zefReader_getStartTime(&info, &same), static_cast<int>(T + 3));  // the first record written
    EXPECT_EQ(same, 1);
    EXPECT_EQ(zefReader_getEndTime(&info, &same), static_cast<int>(T + 5));
    EXPECT_EQ(same, 1);
    EXPECT_EQ(zefReader_getFrameCount(&info), 4);

    // Moves the position directly in the partition, without reading a frame, so that the value
    // reported is not the starting one.
    partition_set_position(info.state->partition, 2);
    int pos = -1, count = -1;
    uint32_t first = 0, last = 0;
    EXPECT_EQ(zefReader_getIndexData(&info, &pos, &count, &first, &last), 1);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(first, T + 3);
    EXPECT_EQ(last, T + 5);
    pos = -1;
    EXPECT_EQ(zefReader_getIndexData(&info, &pos, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(pos, 0);  // without a count the position reads 0
}

TEST_F(OpenFileGetters, FileAndDataHeadersThatDisagree) {
    Bytes b = read_file(path);
    // Must happen before open. T and T + 9 differ from the T + 3 and T + 5 in the data header, and
    // those are the times the getters must go on reporting.
    put_u32(b, 8, T);       // file header first_data_time
    put_u32(b, 12, T + 9);  // and last_data_time
    write_file(path, b);
    ASSERT_TRUE(open(path));
    int same = -1;
    EXPECT_EQ(zefReader_getStartTime(&info, &same), static_cast<int>(T + 3));
    EXPECT_EQ(same, 0);
    EXPECT_EQ(zefReader_getEndTime(&info, &same), static_cast<int>(T + 5));
    EXPECT_EQ(same, 0);
    // 2 instead of 1 says that times are available but the two headers disagree. The null pointers
    // are accepted.
    EXPECT_EQ(zefReader_getIndexData(&info, nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(OpenFileGetters, FilenameIsCutToTheCapacity) {
    ASSERT_TRUE(open(path));
    char name[512];
    EXPECT_EQ(zefReader_getFilename(&info, name, sizeof name), static_cast<int>(path.size()));
    EXPECT_EQ(std::string(name), path);
    // One byte more than the capacity passed below, to catch a write behind it.
    char small[6];
    std::memset(small, '#', sizeof small);
    // A capacity of 5 holds four characters and the zero. The return value is the length actually
    // copied, not that of the full path.
    EXPECT_EQ(zefReader_getFilename(&info, small, 5), 4);
    EXPECT_EQ(std::string(small), path.substr(0, 4));
    EXPECT_EQ(small[5], '#');
}

TEST_F(OpenFileGetters, FilelistChecksTheStateMarker) {
    ASSERT_TRUE(open(path));
    char** files = nullptr;
    EXPECT_EQ(zefReader_getFilelist(&info, &files), 1);
    EXPECT_EQ(std::string(files[0]), path);
    EXPECT_EQ(zefReader_getFilelist(&info, nullptr), 1);
    // With a wrong marker the getter must not use the state: it answers 0 and leaves files null,
    // although the list still exists.
    info.state->marker = 0;
    files = nullptr;
    EXPECT_EQ(zefReader_getFilelist(&info, &files), 0);
    EXPECT_EQ(files, nullptr);
    // Put back so that whatever uses the state after this check finds it as it was.
    info.state->marker = READER_STATE_MARKER;
}

TEST_F(OpenFileGetters, ZefnameFromTheSettingsOrTheOpenFile) {
    ASSERT_TRUE(open(path));
    char name[512];
    // No settings entries: the open file.
    EXPECT_EQ(zefReader_getZefname(&info, nullptr, name), name);
    EXPECT_EQ(std::string(name), path);
    ZefServerSelector door{"door.local", 81};
    // The lookup returns a pointer into the settings entry, so writing there is enough for
    // zefReader_getZefname to find the name by the same selector. It then wins over the open file.
    std::strcpy(settings_lookup_server(&door)->zeffile, "/recordings/door_001.zef");
    EXPECT_EQ(zefReader_getZefname(&info, &door, name), name);
    EXPECT_STREQ(name, "/recordings/door_001.zef");
    EXPECT_EQ(zefReader_getZefname(&info, &door, nullptr), nullptr);
}

}  // namespace
}  // namespace session_test
