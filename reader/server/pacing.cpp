// Pacing: a frame goes out when the recorded distance from the last frame
// sent for its camera has passed, divided by the play speed and capped by
// the request's longest wait.
#include "server/pacing.h"

#include <cmath>

#include "platform/clock.h"
#include "server/server_output.h"

namespace {

constexpr int64_t NS_PER_MS = 1000000;

// Milliseconds from the earlier frame to the later one, by their image
// times; 0 when either has no time or the later one is not later.
uint32_t recorded_distance(const FrameInfo& earlier, const FrameInfo& later) {
    if (earlier.image_time == 0 || later.image_time == 0 || later.image_time < earlier.image_time) return 0;
    return (later.image_time - earlier.image_time) * 1000u + static_cast<uint16_t>(later.image_ms) -
           static_cast<uint16_t>(earlier.image_ms);
}

uint32_t distance_for(const FrameInfo& info, const FrameInfo& last, const DisplaySettings& s) {
    return s.control == ZEF_CONTROL_RWND ? recorded_distance(info, last) : recorded_distance(last, info);
}

uint32_t scaled_wait(uint32_t distance, double speed) {
    if (speed == 0.0 || std::isnan(speed)) return 0;
    double e = std::trunc(static_cast<double>(distance) / speed);
    // Keep the conversion defined for any speed; only the low 32 bits count.
    if (e >= 9.2e18) e = 9.2e18;
    if (e <= -9.2e18) e = -9.2e18;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(e)));
}

}  // namespace

uint32_t pacing_wait_ms(const FrameInfo& info, const FrameInfo& last, const DisplaySettings& s) {
    uint32_t wait = scaled_wait(distance_for(info, last, s), s.speed);
    return wait > static_cast<uint32_t>(s.duration) ? static_cast<uint32_t>(s.duration) : wait;
}

int64_t pacing_wait_ns(const FrameInfo& info, const FrameInfo& last, const DisplaySettings& s) {
    const uint32_t whole_ms = pacing_wait_ms(info, last, s);
    const double exact = s.speed == 0.0 || std::isnan(s.speed)
                             ? 0.0
                             : static_cast<double>(distance_for(info, last, s)) / s.speed;
    // The fraction of a millisecond counts only where the whole milliseconds
    // are the plain quotient (not capped by duration, not wrapped).
    if (exact >= 0.0 && exact < 4294967296.0 && static_cast<uint32_t>(exact) == whole_ms)
        return static_cast<int64_t>(exact * static_cast<double>(NS_PER_MS));
    return static_cast<int64_t>(whole_ms) * NS_PER_MS;
}

extern "C" uint32_t zefReader_waitUntilNextFrameTime(FrameInfo* info, FrameInfo* last, DisplaySettings* s) {
    if (!info || !last || !s) return timer_ms();
    // 0 in last_send_ms means nothing was sent: the wait starts now.
    const int64_t start = last->last_send_ms != 0 ? clock_nanos_of_timer(last->last_send_ms) : clock_nanos();
    output_wait_until(-1, start + pacing_wait_ns(*info, *last, *s));
    return timer_ms();
}
