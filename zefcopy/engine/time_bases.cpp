/*
 * Derives a video output stream's time bases by stateless arithmetic, and separately limits how
 * fine one may be for AVI.
 */
#include "time_bases.h"

#include <climits>
#include <cmath>

OutputTimeBases ChooseVideoTimeBases(double fps, AVRational codecTimeBase, int ticksPerFrame, AVRational streamTimeBase) {
    if (fps > 0) {
        AVRational rate;
        if (fps == std::floor(fps) && fps <= INT_MAX) {
            rate = {1, static_cast<int>(fps)};
        } else {
            // 12.5 gives 1000/12500; a rate so small that it truncates to 0
            // would be no time base at all.
            double den = std::trunc(fps * 1000.0);
            // Whole rates above INT_MAX also land here, and the clamp keeps the cast in range.
            rate = {1000, den < 1 ? 1 : den > INT_MAX ? INT_MAX : static_cast<int>(den)};
        }
        return {rate, rate};
    }
    double c = av_q2d(codecTimeBase) * ticksPerFrame;
    double s = av_q2d(streamTimeBase);
    // Negated so that a NaN interval, from a 0/0 time base, also takes this fallback.
    if (!(c >= 0.01)) return {{1000, 25000}, {1000, 25000}};
    if (c > s && s < 0.001) return {{0, 0}, {codecTimeBase.num * ticksPerFrame, codecTimeBase.den}};
    return {{0, 0}, streamTimeBase};
}

AVRational AviVideoTimeBase(AVRational offered) {
    constexpr AVRational kFinest{1, 100};
    // An unset {0, 0} passes through unchanged; 1/25 stays, 1/1000 becomes 1/100.
    if (offered.num <= 0 || offered.den <= 0 || av_cmp_q(offered, kFinest) >= 0) return offered;
    return kFinest;
}
