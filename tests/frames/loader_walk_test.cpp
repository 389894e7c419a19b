// Walking a recording of several files: forwards, backwards, within one file,
// to a time, to a position, and in fast play.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "frames/loader_fixture.h"
#include "frames/reader_state.h"

namespace loader_test {
namespace {

// Seven pictures one second apart, cameras 1 and 2 in turn, three per file:
// rec_1.zef holds seconds 0..2, rec_1_001.zef 3..5, rec_1_002.zef 6.
class WalkTest : public LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
        for (int i = 0; i < 7; ++i) records.push_back(picture(1 + i % 2, static_cast<uint32_t>(i), 0, 10 + i));
        path = write_recording("walk", records, 3);
        ASSERT_FALSE(path.empty());
    }
    std::vector<Bytes> records;
    std::string path;
};

TEST_F(WalkTest, ForwardsThroughEveryFileThenEnds) {
    ASSERT_TRUE(open(path));
    ASSERT_EQ(info.n_files, 3);
    for (int i = 0; i < 7; ++i) {
        int changed = 0;
        int r = load(&changed);
        Bytes expected = payload_of(records[i]);
        ASSERT_EQ(r, static_cast<int>(expected.size())) << "frame " << i;
        EXPECT_EQ(delivered(r), expected) << "frame " << i;
        EXPECT_EQ(info.image_time, T0 + i);
        EXPECT_EQ(info.stream_id, 1 + i % 2);
        EXPECT_EQ(info.position, i % 3);
        EXPECT_EQ(changed, i == 3 || i == 6 ? 1 : 0) << "frame " << i;
        EXPECT_TRUE(zefReader_frameIsVideo(&info));
    }
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(settings.file_index, -1);
    EXPECT_EQ(load(), -1);
    // The last file stays open at its last entry.
    EXPECT_EQ(info.position, 0);
    EXPECT_EQ(info.index_time, T0 + 6);
}

TEST_F(WalkTest, BackwardsFromTheLastFileIntoEachPreviousFileAtItsLastEntry) {
    ASSERT_TRUE(open(path, 2));
    settings.control = ZEF_CONTROL_RWND;
    EXPECT_EQ(load_all_times(), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(settings.file_index, -1);
    EXPECT_EQ(load(), -1);
}

TEST_F(WalkTest, SingleFileStopsAtTheEndsOfTheOpenFile) {
    ASSERT_TRUE(open(path, 1));
    settings.single_file = 1;
    EXPECT_EQ(load_all_times(), (std::vector<int>{3, 4, 5}));
    settings.control = ZEF_CONTROL_RWND;
    EXPECT_EQ(load_all_times(), (std::vector<int>{4, 3}));
}

TEST_F(WalkTest, PositionInAnotherFileOfTheList) {
    ASSERT_TRUE(open(path));
    EXPECT_GT(load(), 0);
    settings.seek_position = 2;
    settings.file_index = 1;
    int changed = 0;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + 5);
    EXPECT_EQ(settings.seek_position, -1);
    EXPECT_EQ(changed, 1);  // playback moved to another file
    // A position in the open file, by its list number or as -1, is no change.
    changed = 0;
    settings.seek_position = 0;
    settings.file_index = -1;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + 3);
    settings.seek_position = 1;
    settings.file_index = 1;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + 4);
    EXPECT_EQ(changed, 0);
    // A position past the end of a file means its last entry.
    settings.seek_position = 99;
    settings.file_index = 0;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(load_all_times(), (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(WalkTest, FastPlayMovesSkipCountEntriesMorePerStepAcrossFiles) {
    ASSERT_TRUE(open(path));
    EXPECT_EQ(load_all_times(2), (std::vector<int>{0, 1}));
    settings.skip_pending = 1;
    settings.skip_count = 2;
    EXPECT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 4);
    EXPECT_EQ(settings.skip_pending, 0);
    settings.skip_pending = 1;
    settings.skip_count = 1;
    EXPECT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 6);
    EXPECT_EQ(load(), -1);
}

// A file of the list that no longer opens is passed over, in both
// directions; when it is the last one, playback ends where it was.
class UnusableFileTest : public WalkTest {
  protected:
    void spoil(const std::string& name) {
        FILE* f = std::fopen(name.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fputs("XXXX", f);
        std::fclose(f);
    }
    std::string file(int k) const { return path.substr(0, path.size() - 4) + (k ? "_00" + std::to_string(k) : "") + ".zef"; }
    std::string open_name() {
        char name[512] = "";
        zefReader_getFilename(&info, name, sizeof name);
        return name;
    }
};

TEST_F(UnusableFileTest, WalksPastAnUnusableFileInsideTheRun) {
    spoil(file(1));
    ASSERT_TRUE(open(path));
    ASSERT_EQ(info.n_files, 3);
    EXPECT_EQ(load_all_times(), (std::vector<int>{0, 1, 2, 6}));
    settings.control = ZEF_CONTROL_RWND;
    EXPECT_EQ(load_all_times(), (std::vector<int>{2, 1, 0}));
}

TEST_F(UnusableFileTest, TimeSeekPastAnUnusableFile) {
    spoil(file(1));
    ASSERT_TRUE(open(path));
    settings.time = T0 + 6;
    int changed = 0;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + 6);
    EXPECT_EQ(changed, 1);
}

// The list holds the last file; it is damaged only after the list was made.
TEST_F(UnusableFileTest, AnUnusableLastFileEndsPlaybackInTheFileBefore) {
    ASSERT_TRUE(open(path));
    ASSERT_EQ(info.n_files, 3);
    spoil(file(2));
    EXPECT_EQ(load_all_times(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(settings.file_index, -1);
    EXPECT_EQ(open_name(), file(1));
    EXPECT_EQ(info.position, 2);
    settings.control = ZEF_CONTROL_RWND;
    EXPECT_EQ(load_all_times(2), (std::vector<int>{4, 3}));
}

struct TimeCase {
    const char* name;
    uint32_t seconds;  // after T0
    uint16_t ms;
    int expected;      // second of the frame delivered
    bool file_changed;
};

class TimeSeekTest : public LoaderTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeSeekTest, DeliversTheFirstFrameNotBeforeTheRequest) {
    std::vector<Bytes> records;
    for (int i = 0; i < 7; ++i) records.push_back(picture(1, static_cast<uint32_t>(2 * i), 250, i));
    std::string path = write_recording(std::string("time_") + GetParam().name, records, 3);
    ASSERT_TRUE(open(path));
    settings.time = T0 + GetParam().seconds;
    settings.time_ms = GetParam().ms;
    int changed = 0;
    EXPECT_GT(load(&changed), 0);
    EXPECT_EQ(info.image_time, T0 + GetParam().expected);
    EXPECT_EQ(changed, GetParam().file_changed ? 1 : 0);
    EXPECT_EQ(settings.time, 0u);
    EXPECT_EQ(settings.time_ms, 0);
    // Playback goes on from there.
    EXPECT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + GetParam().expected + 2);
}

// Frames at 0.250, 2.250, ... 12.250; files hold 0..4, 6..10, 12.
INSTANTIATE_TEST_SUITE_P(Times, TimeSeekTest,
                         ::testing::Values(TimeCase{"exact", 2, 250, 2, false},
                                           TimeCase{"same_second_earlier_ms", 4, 100, 4, false},
                                           TimeCase{"later_file", 7, 0, 8, true},
                                           TimeCase{"first_of_later_file", 6, 250, 6, true},
                                           TimeCase{"between_files", 5, 0, 6, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WalkTest, TimeBeforeTheFirstFileFailsAndClearsTheRequest) {
    ASSERT_TRUE(open(path, 1));
    settings.time = T0 - 100;
    EXPECT_EQ(load(), -2);
    EXPECT_EQ(settings.time, 0u);
    EXPECT_EQ(settings.file_index, -1);
    // The request is gone: the next load plays on.
    EXPECT_GT(load(), 0);
}

TEST_F(LoaderTest, MillisecondsAreReducedBelowOneThousand) {
    std::string path = write_recording("ms", {picture(1, 5, 1500)});
    ASSERT_TRUE(open(path));
    EXPECT_GT(load(), 0);
    EXPECT_EQ(info.image_time, T0 + 5);
    EXPECT_EQ(info.image_ms, 500);
    EXPECT_EQ(info.index_ms, 500);
}

}  // namespace
}  // namespace loader_test

namespace loader_test {
namespace {

// When a file's header and data header disagree on its first time, the
// index times are not trusted and the frames' own times are compared.
class FrameTimeSeekTest : public LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
        for (int i = 0; i < 7; ++i) {
            zef_test::VideoSpec recipe;
            recipe.vid_format = 3;
            recipe.session_time = T0 + static_cast<uint32_t>(i);
            recipe.payload = Bytes(30, static_cast<uint8_t>(i));
            recipe.bitmap_block = zef_test::make_bitmap_block({zef_test::make_pbm("mask-zone", 8, 2)});
            records.push_back(zef_test::make_video_record(recipe));
        }
        path = write_recording(::testing::UnitTest::GetInstance()->current_test_info()->name(), records);
        ASSERT_FALSE(path.empty());
    }
    void disagree() {
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        int32_t first = static_cast<int32_t>(T0 - 1);
        std::fseek(f, 8, SEEK_SET);  // the file header's first_data_time
        std::fwrite(&first, 4, 1, f);
        std::fclose(f);
    }
    std::vector<Bytes> records;
    std::string path;
};

TEST_F(FrameTimeSeekTest, IndexTimesWhenTheHeadersAgreeNoFrameReadWhileSearching) {
    ASSERT_TRUE(open(path));
    settings.time = T0 + 4;
    ASSERT_EQ(load(), 30);
    EXPECT_EQ(info.image_time, T0 + 4);
    EXPECT_EQ(info.state->records_read, 1u);
}

TEST_F(FrameTimeSeekTest, FrameTimesOtherwiseAndTheTargetFrameComesFirst) {
    disagree();
    ASSERT_TRUE(open(path));
    settings.time = T0 + 4;
    ASSERT_EQ(load(), 30);
    EXPECT_EQ(zefReader_getFrameSubType(&info), 3);
    EXPECT_EQ(info.image_time, T0 + 4);
    EXPECT_GT(info.state->records_read, 1u);
    EXPECT_EQ(settings.time, 0u);
    // The picture's own bitmap follows it, then the next picture.
    EXPECT_GT(load(), 0);
    EXPECT_EQ(zefReader_getFrameSubType(&info), ZEF_VID_FORMAT_BITMAP);
    EXPECT_EQ(info.image_time, T0 + 4);
    EXPECT_EQ(load(), 30);
    EXPECT_EQ(info.image_time, T0 + 5);
}

}  // namespace
}  // namespace loader_test
