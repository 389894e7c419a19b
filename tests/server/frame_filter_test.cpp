// Which loaded frames go out: key pictures, the camera choice and the
// MPEG-4 key picture rule.
#include <gtest/gtest.h>

#include <string>

#include "loaded_frame.h"

namespace {

using server_test::defaults;
using server_test::LoadedFrame;
using server_test::payload_of;
using server_test::video;

// The result is a code, not a yes or no. Formats 3 and 5 give 2 and format 7 gives 10, the same
// values the binary framing puts in its first byte for those pictures, while 2, 4 and 8 give 0.
TEST(IsIFrame, GoesByTheCodingOfVideoFrames) {
    const struct {
        int vid_format;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 2}, {4, 0}, {5, 2}, {6, 1}, {7, 10}, {8, 0}, {12, 1}};
    for (const auto& c : cases) {
        LoadedFrame f(video(1, c.vid_format, payload_of(16, 1)));
        EXPECT_EQ(zefReader_isIFrame(&f.info), c.expected) << "vid_format " << c.vid_format;
    }
    // Format 2 gives 0 for a video frame, so a 1 here can only come from the audio flag being
    // looked at before the coding.
    LoadedFrame audio(video(1, 2, payload_of(16, 1)), 0x1000, server_test::FLAGS_AUDIO);
    EXPECT_EQ(zefReader_isIFrame(&audio.info), 1) << "frames that are not video count as key frames";
}

// The cases below fill this by position, so a field added or moved here changes the meaning of
// every row.
struct FilterCase {
    const char* what;
    // With 0 the wanted camera alone decides. With 3 the cases expect cameras 1 to 3 to pass and 4
    // to be refused, although wanted_cam is 1 in those rows.
    uint64_t seq;
    int wanted_cam;
    int frame_cam;
    int vid_format;
    uint8_t format;
    uint8_t iframes_only;
    // Nonzero for the first frame of a stream. An MPEG-4 picture that is no key picture is then
    // refused even when iframes_only is 0; later it passes.
    int first;
    int expected;
};

class FrameFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FrameFilter, DecidesWhatIsSent) {
    const FilterCase& c = GetParam();
    LoadedFrame f(video(c.frame_cam, c.vid_format, payload_of(32, 3)));
    DisplaySettings s = defaults();
    s.seq = c.seq;
    s.cam = c.wanted_cam;
    s.format = c.format;
    s.iframes_only = c.iframes_only;
    EXPECT_EQ(zefReader_isFrameTransmittable(c.first, 32, &f.info, &s), c.expected);
}

// Test names may hold only letters, digits and underscores, so the cases are named by their index
// and not by the text in what. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFilter,
    ::testing::Values(FilterCase{"seq 3, cam 1", 3, 1, 1, 0, 0, 0, 0, 1}, FilterCase{"seq 3, cam 2", 3, 1, 2, 0, 0, 0, 0, 1},
                      FilterCase{"seq 3, cam 3", 3, 1, 3, 0, 0, 0, 0, 1}, FilterCase{"seq 3, cam 4", 3, 1, 4, 0, 0, 0, 0, 0},
                      FilterCase{"cam asked", 0, 2, 2, 0, 0, 0, 0, 1}, FilterCase{"other cam", 0, 2, 3, 0, 0, 0, 0, 0},
                      FilterCase{"invalid cam 33", 0x200000000ull, 33, 33, 0, 0, 0, 0, 0},
                      FilterCase{"invalid vid_format 13", 0, 1, 1, 13, 0, 0, 0, 0},
                      FilterCase{"mp4 P, key pictures only", 0, 1, 1, 2, 4, 1, 0, 0},
                      FilterCase{"mp4 P before the first frame", 0, 1, 1, 4, 4, 0, 1, 0},
                      FilterCase{"mp4 P later", 0, 1, 1, 8, 4, 0, 0, 1}, FilterCase{"mp4 I first", 0, 1, 1, 3, 4, 1, 1, 1},
                      FilterCase{"second coding I first", 0, 1, 1, 7, 4, 1, 1, 1},
                      FilterCase{"jpeg ignores the key rule", 0, 1, 1, 2, 0, 1, 1, 1}),
    [](const ::testing::TestParamInfo<FilterCase>& i) { return "case" + std::to_string(i.index); });

TEST(FrameFilterRefuses, FailedLoadsAudioAndBadHeaders) {
    DisplaySettings s = defaults();
    LoadedFrame good(video(1, 0, payload_of(32, 3)));
    // The same frame passes with a load result of 32, so the refusals of 0 and -1 below come from
    // that argument alone.
    EXPECT_EQ(zefReader_isFrameTransmittable(0, 32, &good.info, &s), 1);
    EXPECT_EQ(zefReader_isFrameTransmittable(0, 0, &good.info, &s), 0);
    EXPECT_EQ(zefReader_isFrameTransmittable(0, -1, &good.info, &s), 0);
    LoadedFrame audio(video(1, 0, payload_of(32, 3)), 0x1000, server_test::FLAGS_AUDIO);
    EXPECT_EQ(zefReader_isFrameTransmittable(0, 32, &audio.info, &s), 0);
    zef_test::VideoSpec old = video(1, 0, payload_of(32, 3));
    old.version = ZEF_PIC_VERSION_TEXT;
    LoadedFrame text(old);
    EXPECT_EQ(zefReader_isFrameTransmittable(0, 32, &text.info, &s), 0);
}

}  // namespace
