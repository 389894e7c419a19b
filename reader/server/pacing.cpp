// Pacing: a frame goes out when the recorded distance from the last frame
// sent for its camera has passed, divided by the play speed and capped by
// the request's longest wait.
#include "server/pacing.h"

#include <cmath>

#include "platform/clock.h"

namespace {

// Milliseconds from the earlier frame to the later one, by their image
// times; 0 when either has no time or the later one is not later.
uint32_t recorded_distance(const FrameInfo& earlier, const FrameInfo& later) {
    if (earlier.image_time == 0 || later.image_time == 0 || later.image_time < earlier.image_time) return 0;
    return (later.image_time - earlier.image_time) * 1000u + static_cast<uint16_t>(later.image_ms) -
           static_cast<uint16_t>(earlier.image_ms);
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
    const uint32_t distance =
        s.control == ZEF_CONTROL_RWND ? recorded_distance(info, last) : recorded_distance(last, info);
    uint32_t wait = scaled_wait(distance, s.speed);
    return wait > static_cast<uint32_t>(s.duration) ? static_cast<uint32_t>(s.duration) : wait;
}

extern "C" uint32_t zefReader_waitUntilNextFrameTime(FrameInfo* info, FrameInfo* last, DisplaySettings* s) {
    if (!info || !last || !s) return timer_ms();
    const uint32_t start = last->last_send_ms != 0 ? last->last_send_ms : timer_ms();
    const uint32_t wait = pacing_wait_ms(*info, *last, *s);
    // Elapsed time rather than a deadline: stays right when the 32-bit clock
    // wraps during the wait.
    uint32_t now = timer_ms();
    while (now - start < wait) {
        clock_sleep_ms(1);
        now = timer_ms();
    }
    return now;
}
