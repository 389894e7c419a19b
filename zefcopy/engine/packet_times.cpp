/*
 * Derives a copied packet's times from a forced frame rate or by rescaling, then moves them
 * forward where they would break the order.
 */
#include "packet_times.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

PacketTimes CopiedPacketTimes(const PacketTimes& in, AVRational inTb, AVRational outTb, double fps, int64_t last) {
    PacketTimes out{};
    if (fps != 0) {
        // At 25 fps this is 40000 microseconds, which makes 3600 ticks in a 1/90000 time base.
        int64_t micros = static_cast<int64_t>(1000000 / fps);
        out.duration = av_rescale_q(micros, AVRational{1, 1000000}, outTb);
        if (last < 0) {
            out.pts = out.dts = 0;
            return out;
        }
        out.pts = out.dts = last + out.duration;
    } else {
        out.duration = av_rescale_q(in.duration, inTb, outTb);
        if (out.duration < 1) out.duration = 1;
        out.dts = in.dts == AV_NOPTS_VALUE ? 0 : av_rescale_q(in.dts, inTb, outTb);
        out.pts = in.pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(in.pts, inTb, outTb);
    }
    // With last = 100, a dts of 98 becomes 101, and a pts of 99 then rises to 101 too.
    if (last >= out.dts) out.dts = last + 1;
    // AV_NOPTS_VALUE is INT64_MIN, below any dts.
    if (out.dts > out.pts) out.pts = out.dts;
    return out;
}
