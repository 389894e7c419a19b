// The times of copied packets and the time bases of video output streams.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include "packet_times.h"
#include "time_bases.h"

namespace {

// Marks a pts or dts as unset in the table. Its value is the lowest int64_t, so a comparison that
// does not test for it first takes it for the earliest time of all.
constexpr int64_t U = AV_NOPTS_VALUE;

// One row of the table: in is counted in ticks of inTb, while last and out are counted in ticks of
// outTb. The braces of a PacketTimes are filled in the order pts, dts, duration.
struct TimesCase {
    const char* name;
    PacketTimes in;
    AVRational inTb, outTb;
    // 0 means no override, so the times are rescaled; a positive rate makes the input times
    // irrelevant.
    double fps;
    // The dts of the packet before, which the new dts must exceed. -1 stands for no packet yet and
    // so allows a dts of 0.
    int64_t last;
    PacketTimes out;
};

class CopiedTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(CopiedTimes, Computes) {
    const TimesCase& c = GetParam();
    PacketTimes t = CopiedPacketTimes(c.in, c.inTb, c.outTb, c.fps, c.last);
    EXPECT_EQ(t.pts, c.out.pts);
    EXPECT_EQ(t.dts, c.out.dts);
    EXPECT_EQ(t.duration, c.out.duration);
}

// Worked rows: 41 ms in 1/25 s is 1.025 ticks and gives 1, while its duration of 0.025 ticks would
// round to 0 and is raised to 1. At 12.5 fps a frame lasts 12800 / 12.5 = 1024 ticks, so a last
// dts of 1024 leads to 2048; in a base of 1000/12500 a frame is one tick, so 3 leads to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopiedTimes,
    ::testing::Values(
        TimesCase{"rescaled_ms_to_90k", {40, 40, 40}, {1, 1000}, {1, 90000}, 0, 0, {3600, 3600, 3600}},
        TimesCase{"rescaled_to_nearest", {41, 41, 1}, {1, 1000}, {1, 25}, 0, -1, {1, 1, 1}},
        // The dts never goes back, and the pts is never below it.
        TimesCase{"dts_not_above_last_becomes_last_plus_1", {80, 80, 40}, {1, 1000}, {1, 1000}, 0, 80, {81, 81, 40}},
        TimesCase{"pts_raised_to_dts", {100, 120, 40}, {1, 1000}, {1, 1000}, 0, 130, {131, 131, 40}},
        TimesCase{"first_dts_at_least_0", {-5, -5, 40}, {1, 1000}, {1, 1000}, 0, -1, {0, 0, 40}},
        TimesCase{"unset_dts_counts_as_0", {U, U, 40}, {1, 1000}, {1, 1000}, 0, -1, {0, 0, 40}},
        TimesCase{"unset_pts_becomes_dts", {U, 200, 40}, {1, 1000}, {1, 1000}, 0, -1, {200, 200, 40}},
        TimesCase{"duration_at_least_1", {0, 0, 0}, {1, 1000}, {1, 1000}, 0, -1, {0, 0, 1}},
        // An override advances one frame a packet from 0, audio included.
        TimesCase{"override_25_first", {5000, 5000, 40}, {1, 1000}, {1, 25}, 25, -1, {0, 0, 1}},
        TimesCase{"override_25_next", {5000, 5000, 40}, {1, 1000}, {1, 25}, 25, 7, {8, 8, 1}},
        TimesCase{"override_12_5_in_mp4_ticks", {0, 0, 0}, {1, 1000}, {1, 12800}, 12.5, 1024, {2048, 2048, 1024}},
        TimesCase{"override_12_5", {0, 0, 0}, {1, 1000}, {1000, 12500}, 12.5, 3, {4, 4, 1}}),
    [](const ::testing::TestParamInfo<TimesCase>& info) { return std::string(info.param.name); });

struct BaseCase {
    const char* name;
    double fps;
    AVRational codec;
    // Multiplies the codec's interval: 1/50 with 2 ticks gives 2/50.
    int ticks;
    AVRational stream;
    // 0/0 in outStream expects that no stream time base is chosen.
    AVRational outStream, outCodec;
};

class TimeBases : public ::testing::TestWithParam<BaseCase> {};

// Numerator and denominator are compared one by one, so an equal fraction in other terms fails:
// 2/50 must not come back as 1/25.
TEST_P(TimeBases, Chooses) {
    const BaseCase& c = GetParam();
    OutputTimeBases b = ChooseVideoTimeBases(c.fps, c.codec, c.ticks, c.stream);
    EXPECT_EQ(b.stream.num, c.outStream.num);
    EXPECT_EQ(b.stream.den, c.outStream.den);
    EXPECT_EQ(b.codec.num, c.outCodec.num);
    EXPECT_EQ(b.codec.den, c.outCodec.den);
}

// A whole rate gives 1/fps. Any other is put over 1000 and cut to an integer: 29.9999 * 1000 =
// 29999.9 becomes 29999. An interval of 0/1 or of 1/200 s, which is 5 ms, falls back to 25 fps.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeBases,
    ::testing::Values(BaseCase{"whole_override", 25, {1, 10}, 1, {1, 1000}, {1, 25}, {1, 25}},
                      BaseCase{"fractional_override", 12.5, {1, 10}, 1, {1, 1000}, {1000, 12500}, {1000, 12500}},
                      BaseCase{"fractional_override_truncated", 29.9999, {0, 1}, 1, {1, 1000}, {1000, 29999}, {1000, 29999}},
                      BaseCase{"unknown_interval_gives_25", 0, {0, 1}, 1, {1, 1000}, {1000, 25000}, {1000, 25000}},
                      BaseCase{"interval_below_10ms_gives_25", 0, {1, 200}, 1, {1, 90000}, {1000, 25000}, {1000, 25000}},
                      BaseCase{"fine_stream_base_uses_interval", 0, {1, 25}, 1, {1, 90000}, {0, 0}, {1, 25}},
                      BaseCase{"ticks_per_frame_multiply", 0, {1, 50}, 2, {1, 90000}, {0, 0}, {2, 50}},
                      BaseCase{"ms_stream_base_kept", 0, {1, 25}, 1, {1, 1000}, {0, 0}, {1, 1000}},
                      BaseCase{"coarse_stream_base_kept", 0, {1, 10}, 1, {1, 10}, {0, 0}, {1, 10}}),
    [](const ::testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

// AVI writes an empty frame per tick without a picture: no time base finer
// than 1/100 s; coarser ones are the stream's own.
TEST(AviTimeBase, NoFinerThanAHundredth) {
    // 3/1000 is 3 ms and becomes 1/100, though its numerator is not 1; 2/150 is about 13 ms and
    // stays, unreduced. 0/0 passes through unchanged.
    struct Case {
        AVRational offered, chosen;
    } cases[] = {{{1, 1000}, {1, 100}}, {{1, 90000}, {1, 100}}, {{1, 100}, {1, 100}},
                 {{1, 25}, {1, 25}},    {{1000, 12500}, {1000, 12500}}, {{2, 150}, {2, 150}},  {{3, 1000}, {1, 100}},
                 {{0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        AVRational got = AviVideoTimeBase(c.offered);
        EXPECT_EQ(got.num, c.chosen.num) << c.offered.num << "/" << c.offered.den;
        EXPECT_EQ(got.den, c.chosen.den) << c.offered.num << "/" << c.offered.den;
    }
}

}  // namespace
