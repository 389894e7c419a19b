// RepairTimestamps, packet by packet: gaps closed once, backward steps
// pushed forward, streams rebased on their own or a shared start.
#include <gtest/gtest.h>
#include <wx/app.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include "engine_harness.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

constexpr int64_t U = AV_NOPTS_VALUE;

struct In {
    int stream;
    int64_t pts, dts;
};
struct Out {
    int64_t pts, dts;
};

struct RepairCase {
    const char* name;
    bool perStream;  // the start-from-zero switch
    std::vector<In> in;
    std::vector<Out> out;
    std::vector<std::string> warnings;
};

class RepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTest, Repairs) {
    const RepairCase& c = GetParam();
    EventLog log;
    CommandQueue queue(&log);
    RemuxThread engine(&log, &queue);
    TimestampRepairState state;
    std::vector<int64_t> offsets;
    int64_t shared = -1;
    ASSERT_EQ(c.in.size(), c.out.size());
    for (size_t k = 0; k < c.in.size(); ++k) {
        AVPacket* p = av_packet_alloc();
        p->stream_index = c.in[k].stream;
        p->pts = c.in[k].pts;
        p->dts = c.in[k].dts;
        p->duration = 0;
        if (offsets.size() <= static_cast<size_t>(p->stream_index)) offsets.resize(p->stream_index + 1, -1);
        engine.RepairTimestamps(p, c.perStream ? offsets[p->stream_index] : shared, state);
        EXPECT_EQ(p->pts, c.out[k].pts) << "packet " << k;
        EXPECT_EQ(p->dts, c.out[k].dts) << "packet " << k;
        EXPECT_EQ(p->duration, 1) << "a duration below 1 becomes 1";
        av_packet_free(&p);
    }
    wxTheApp->ProcessPendingEvents();
    std::vector<std::string> warnings;
    for (const Event& e : log.of(EVT_LOG_WARNING)) warnings.push_back(e.text);
    EXPECT_EQ(warnings, c.warnings);
}

const char* kGap1 = "Large gap in time detected, ignoring timestamp 200000. Using 1140 instead\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTest,
    ::testing::Values(
        RepairCase{"rebased_to_zero", true, {{0, 1000, 1000}, {0, 1040, 1040}, {0, 1100, 1100}},
                   {{0, 0}, {40, 40}, {100, 100}}, {}},
        // One jump of more than 60000 ticks becomes 40 ticks, and the
        // recorded spacing after it is kept (100 ticks here, not 40).
        RepairCase{"gap_closed_once_and_spacing_kept",
                   true,
                   {{0, 1000, 1000}, {0, 1100, 1100}, {0, 200000, 200000}, {0, 200100, 200100}, {0, 200200, 200200}},
                   {{0, 0}, {100, 100}, {140, 140}, {240, 240}, {340, 340}},
                   {kGap1}},
        // The dts keeps its distance to the pts across the gap.
        RepairCase{"gap_keeps_dts_distance",
                   true,
                   {{0, 1000, 1000}, {0, 1100, 1090}, {0, 200000, 199990}},
                   {{0, 0}, {100, 90}, {140, 130}},
                   {kGap1}},
        // A pts that stays or steps back is pushed to the stream's previous
        // pts; later packets keep that adjustment.
        RepairCase{"standing_and_backward_steps",
                   true,
                   {{0, 1000, 1000}, {0, 1040, 1040}, {0, 1040, 1040}, {0, 1020, 1020}, {0, 1060, 1060}},
                   {{0, 0}, {40, 40}, {40, 40}, {40, 40}, {80, 80}},
                   {}},
        // The first packet of a stream whose index is below one seen before
        // is no gap: it keeps its time.
        RepairCase{"first_packet_of_lower_stream_is_no_gap",
                   false,
                   {{1, 5000, 5000}, {0, 90000, 90000}, {0, 90040, 90040}, {1, 5040, 5040}},
                   {{0, 0}, {85000, 85000}, {85040, 85040}, {40, 40}},
                   {}},
        RepairCase{"each_stream_from_its_own_start",
                   true,
                   {{0, 1000, 1000}, {1, 1200, 1200}, {0, 1040, 1040}, {1, 1264, 1264}},
                   {{0, 0}, {0, 0}, {40, 40}, {64, 64}},
                   {}},
        RepairCase{"all_streams_from_one_start",
                   false,
                   {{0, 1000, 1000}, {1, 1200, 1200}, {0, 1040, 1040}, {1, 1264, 1264}},
                   {{0, 0}, {200, 200}, {40, 40}, {264, 264}},
                   {}},
        // The start is the larger of pts and dts; an unset one counts as
        // smaller than any.
        RepairCase{"start_from_larger_of_pts_and_dts", true, {{0, 1010, 1000}, {0, 1050, 1040}},
                   {{0, -10}, {40, 30}}, {}},
        RepairCase{"start_from_dts_when_pts_unset", true, {{0, U, 500}, {0, 540, 540}}, {{U, 0}, {40, 40}}, {}},
        // A start of 0 shifts nothing.
        RepairCase{"start_zero_shifts_nothing", true, {{0, 0, 0}, {0, 40, 40}}, {{0, 0}, {40, 40}}, {}},
        // The gap check compares the low 32 bits: 2^32 ticks apart is no gap.
        RepairCase{"gap_check_on_low_halves", true, {{0, 1000, 1000}, {0, 4294968336LL, 4294968336LL}},
                   {{0, 0}, {4294967336LL, 4294967336LL}}, {}}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

}  // namespace
