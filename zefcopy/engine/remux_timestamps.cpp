// Time-stamp repair of the packets of a conversion: gaps in a recording
// (a recorder switched off for a while) are closed up, times that stand
// still or go back are pushed forward, and every stream (or all together)
// is rebased to start at 0.
#include <cstdlib>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include "remux_thread.h"
#include "stream_event.h"

namespace {

// A jump of more than this many ticks from the stream's previous pts is a
// gap in the recording, closed up to kGapStep ticks.
constexpr int32_t kGapThreshold = 60000;
constexpr int64_t kGapStep = 40;

template <typename T>
void Cover(std::vector<T>& v, size_t index, T fill) {
    if (v.size() <= index) v.resize(index + 1, fill);
}

}  // namespace

void RemuxThread::RepairTimestamps(AVPacket* packet, int64_t& startOffset, TimestampRepairState& state) {
    const size_t i = static_cast<size_t>(packet->stream_index);
    Cover(state.lastPts, i, int64_t{0});
    Cover(state.adjustment, i, int64_t{0});
    Cover(state.gapShift, i, int64_t{0});
    Cover(state.seen, i, false);
    const bool hasPts = packet->pts != AV_NOPTS_VALUE;
    const bool hasDts = packet->dts != AV_NOPTS_VALUE;

    // Earlier gaps are taken out first, so the recorded spacing after a gap
    // is kept instead of every later packet counting as a gap again.
    int64_t pts = hasPts ? packet->pts - state.gapShift[i] : AV_NOPTS_VALUE;
    int64_t dts = hasDts ? packet->dts - state.gapShift[i] : AV_NOPTS_VALUE;

    // A stream's first packet has nothing before it to jump from, whatever
    // the arrays held for it.
    if (hasPts && state.seen[i]) {
        const int64_t last = state.lastPts[i];
        // The difference of the low halves, in 32-bit arithmetic.
        int32_t jump = static_cast<int32_t>(static_cast<uint32_t>(pts) - static_cast<uint32_t>(last));
        if (std::abs(static_cast<int64_t>(jump)) > kGapThreshold) {
            const int64_t replacement = last + kGapStep;
            PostText(m_owner, CtrlEvent::EVT_LOG_WARNING,
                     wxString::Format("Large gap in time detected, ignoring timestamp %lld. Using %lld instead\n",
                                      static_cast<long long>(packet->pts), static_cast<long long>(replacement)));
            state.gapShift[i] += pts - replacement;
            if (hasDts) dts = replacement - (pts - dts);
            pts = replacement;
        }
        if (state.adjustment[i] + last >= pts) state.adjustment[i] = pts - last;
    }
    if (hasPts) {
        state.seen[i] = true;
        state.lastPts[i] = pts;
        pts -= state.adjustment[i];
    }
    if (hasDts) dts -= state.adjustment[i];

    if (startOffset == -1 && (hasPts || hasDts)) {
        // The larger of the two; an unset one counts as smaller than any.
        if (!hasPts)
            startOffset = dts;
        else if (!hasDts)
            startOffset = pts;
        else
            startOffset = pts > dts ? pts : dts;
    }
    if (startOffset > 0) {
        if (hasPts) pts -= startOffset;
        if (hasDts) dts -= startOffset;
    }
    packet->pts = pts;
    packet->dts = dts;
    if (packet->duration < 1) packet->duration = 1;
}
