// Time repair on a real recording: a recorder switched off for five minutes
// leaves a gap that a conversion closes up once, keeping the spacing of the
// pictures after it; a ZEF output keeps the recorded times as they are.
#include <gtest/gtest.h>

#include <cstdlib>

#include "libzef/engine_reader.h"
#include "libzef/recording_builder.h"
#include "media_tools.h"

#ifdef ZEFTOOL_PATH

using namespace engine_test;

namespace {

constexpr int64_t kGapMs = 5 * 60 * 1000;

std::string RecordingWithAGap() {
    libzef_test::RecordingBuilder b(libzef_test::fresh_dir("gap") + "/rec_000");
    // 100 ms apart, then five minutes later 250 ms apart.
    b.jpeg_camera(1, "Gate", 1, false, 8, libzef_test::kStartMs, 100);
    b.jpeg_camera(1, "Gate", 1, false, 8, libzef_test::kStartMs + kGapMs, 250);
    return b.write();
}

std::string Convert(const std::string& input, const std::string& output, int* status) {
    return Run(std::string(ZEFTOOL_PATH) + " convert " + Quote(input) + " " + Quote(output) + " 2>&1", status);
}

}  // namespace

TEST(RecordingRepair, AGapIsClosedOnceAndTheSpacingAfterItKept) {
    const std::string input = RecordingWithAGap();
    const std::string out = TempPath("gap.mp4");
    int status = 0;
    std::string said = Convert(input, out, &status);
    ASSERT_EQ(status, 0) << said;
    const int64_t last = libzef_test::kStartMs + 700, after = libzef_test::kStartMs + kGapMs;
    EXPECT_NE(said.find("Large gap in time detected, ignoring timestamp " + std::to_string(after) + ". Using " +
                        std::to_string(last + 40) + " instead"),
              std::string::npos)
        << said;
    std::vector<Fields> packets = ProbePackets(out, 0);
    ASSERT_EQ(packets.size(), 16u);
    std::vector<Fields> streams = ProbeStreams(out);
    const std::string tb = streams.at(0)["time_base"];
    const double tick = 1.0 / std::atof(tb.substr(tb.find('/') + 1).c_str());
    for (size_t k = 0; k < packets.size(); ++k) {
        const int64_t expected = k < 8 ? 100 * k : 740 + 250 * (k - 8);
        EXPECT_EQ(std::llround(std::atof(packets[k]["pts"].c_str()) * tick * 1000), expected) << "picture " << k;
    }
}

TEST(RecordingRepair, AZefOutputKeepsTheGap) {
    const std::string input = RecordingWithAGap();
    const std::string out = TempPath("gap_copy.zef");
    int status = 0;
    std::string said = Convert(input, out, &status);
    ASSERT_EQ(status, 0) << said;
    std::vector<libzef_test::LoaderFrame> in = libzef_test::loader_frames(input), copy = libzef_test::loader_frames(out);
    ASSERT_EQ(copy.size(), 16u);
    ASSERT_EQ(in.size(), copy.size());
    for (size_t k = 0; k < copy.size(); ++k) EXPECT_EQ(copy[k].time_ms, in[k].time_ms) << "picture " << k;
}

#endif
