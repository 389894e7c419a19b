// Listing the cameras of a recording.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "loader_fixture.h"
#include "session_helpers.h"

namespace session_test {
namespace {

constexpr uint32_t T = 1600000000;

Bytes picture(int cam, uint32_t t, const std::string& title = "Camera") {
    zef_test::VideoSpec v;
    v.cam = cam;
    v.session_time = t;
    v.title = title;
    v.payload = zef_test::make_jpeg_payload({}, 30, static_cast<uint8_t>(cam));
    return zef_test::make_video_record(v);
}

Bytes audio(int channel, uint32_t t) {
    zef_test::AudioSpec a;
    a.channel = channel;
    a.session_time = t;
    a.payload = Bytes(40, 0x11);
    return zef_test::make_audio_record(a);
}

using Found = std::vector<std::pair<int, std::string>>;

class Cameras : public SessionTest {
  protected:
    // Lists the cameras and frees the nodes.
    Found list(int n, int* result = nullptr) {
        ZefCameraNode* first = nullptr;
        int r = zefReader_getCamerasInfo(&info, n, &first);
        if (result) *result = r;
        Found found;
        while (first) {
            found.emplace_back(first->cam, first->title);
            ZefCameraNode* next = first->next;
            std::free(first);
            first = next;
        }
        EXPECT_EQ(static_cast<int>(found.size()), r);
        return found;
    }
    std::string folder = fresh_folder("cameras");
};

TEST_F(Cameras, SortedByNumberEachOnceWithItsTitle) {
    std::string path = folder + "/cam_001.zef";
    ASSERT_TRUE(write_records(path, {picture(3, T, "Yard"), picture(1, T + 1, "Front door of the main building"),
                                     picture(3, T + 2, "Yard again"), picture(2, T + 3, "Hall"), audio(2, T + 4),
                                     picture(4, T + 5, "Gate")}));
    ASSERT_TRUE(open(path));
    // Titles are cut to the node's 15 characters.
    EXPECT_EQ(list(0), (Found{{1, "Front door of t"}, {2, "Hall"}, {3, "Yard"}, {4, "Gate"}}));
}

TEST_F(Cameras, NLimitsTheFramesExamined) {
    std::string path = folder + "/cam_001.zef";
    ASSERT_TRUE(write_records(path, {picture(3, T), picture(1, T + 1), picture(3, T + 2), picture(2, T + 3)}));
    ASSERT_TRUE(open(path));
    EXPECT_EQ(list(2), (Found{{1, "Camera"}, {3, "Camera"}}));
}

TEST_F(Cameras, AudioChannelsLayoutRecordsAndNumbersOutsideTheTable) {
    // The writer does not index layout records: a hand-made index holds them.
    constexpr uint32_t FLAGS_AUDIO = 0x2, FLAGS_LAYOUT = 0x80;
    std::string path = folder + "/cam_001.zef";
    ASSERT_TRUE(loader_test::write_hand_made(path,
                                             {{audio(70, T), FLAGS_AUDIO, T, 0, 69},
                                              {audio(5, T + 1), FLAGS_AUDIO, T + 1, 0, 4},
                                              {zef_test::make_layout_record(9, T + 2, 0, Bytes(24, 7)), FLAGS_LAYOUT,
                                               T + 2, 0, 8},
                                              {picture(2, T + 3), 0, T + 3, 0, 1}},
                                             1));
    ASSERT_TRUE(open(path));
    // Channel 70 has no place in the 1..64 table and is left out; a layout
    // record names its camera at byte 4; only pictures carry a title.
    EXPECT_EQ(list(0), (Found{{2, "Camera"}, {5, ""}, {9, ""}}));
}

// Every frame of the open file counts, the last one and a file's only one
// included, and the reads never move on into the next file of the list.
TEST_F(Cameras, TheWholeOpenFileAndNothingBeyondIt) {
    ASSERT_TRUE(write_records(folder + "/cam_001.zef", {picture(6, T)}));
    ASSERT_TRUE(write_records(folder + "/cam_002.zef", {picture(7, T + 10), picture(8, T + 11)}));
    ASSERT_TRUE(open(folder + "/cam_001.zef"));
    ASSERT_EQ(info.n_files, 2);
    EXPECT_EQ(list(0), (Found{{6, "Camera"}}));
    EXPECT_EQ(open_name(), folder + "/cam_001.zef");
    EXPECT_EQ(list(100), (Found{}));  // the file is read to its end: nothing more

    // Opening keeps the state's loaded flag, so the first read steps on to
    // entry 1: a caller who wants every camera starts from a fresh record.
    ASSERT_TRUE(open(folder + "/cam_002.zef"));
    EXPECT_EQ(list(0), (Found{{8, "Camera"}}));
}

TEST_F(Cameras, ACorruptFrameIsPassedOver) {
    std::string path = folder + "/cam_001.zef";
    ASSERT_TRUE(write_records(path, {picture(1, T), picture(40, T + 1), picture(2, T + 2)}));
    ASSERT_TRUE(open(path));
    int result = -1;
    EXPECT_EQ(list(0, &result), (Found{{1, "Camera"}, {2, "Camera"}}));
}

TEST_F(Cameras, WithoutAnOutPointerTheCountIsStillGiven) {
    std::string path = folder + "/cam_001.zef";
    ASSERT_TRUE(write_records(path, {picture(1, T), picture(2, T + 1)}));
    ASSERT_TRUE(open(path));
    EXPECT_EQ(zefReader_getCamerasInfo(&info, 0, nullptr), 2);
}

}  // namespace
}  // namespace session_test
