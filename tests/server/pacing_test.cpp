// Pacing: recorded distance divided by the speed, capped by duration.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "server/pacing.h"

namespace {

// All other fields are zero, which includes last_send_ms, so such a frame counts as never sent. A
// time of 0 seconds stands for no previous frame in the cases below.
FrameInfo frame_at(uint32_t seconds, int32_t ms) {
    FrameInfo f;
    std::memset(&f, 0, sizeof f);
    f.image_time = seconds;
    f.image_ms = ms;
    return f;
}

DisplaySettings settings(double speed, int32_t duration = 2500, uint8_t control = ZEF_CONTROL_PLAY) {
    DisplaySettings s;
    std::memset(&s, 0, sizeof s);
    zefReader_setDisplaySettingsDefaults(&s);
    s.speed = speed;
    s.duration = duration;
    s.control = control;
    return s;
}

TEST(PacingWait, RecordedDistanceBySpeedCappedByDuration) {
    // The table gives the earlier frame first, while pacing_wait_ms takes the current one first.
    // The division comes before the cap: 400 ms at speed 0.125 makes 3200 and is cut to 2500,
    // while 200 ms makes 1600 and stays. Seconds and milliseconds count together, so 1000 s 900 ms
    // to 1001 s 100 ms is 200 ms.
    const struct {
        const char* what;
        FrameInfo last, info;
        DisplaySettings s;
        uint32_t expected;
    } cases[] = {
        {"400 ms at speed 1", frame_at(1000, 100), frame_at(1000, 500), settings(1), 400},
        {"400 ms at speed 4", frame_at(1000, 100), frame_at(1000, 500), settings(4), 100},
        {"400 ms at speed 0.125", frame_at(1000, 100), frame_at(1000, 500), settings(0.125), 2500},
        {"200 ms at speed 0.125", frame_at(1000, 100), frame_at(1000, 300), settings(0.125), 1600},
        {"across a second", frame_at(1000, 900), frame_at(1001, 100), settings(1), 200},
        {"10 s gap", frame_at(1000, 0), frame_at(1010, 0), settings(1), 2500},
        {"10 s gap, longer duration", frame_at(1000, 0), frame_at(1010, 0), settings(1, 20000), 10000},
        {"duration -1 is no cap", frame_at(1000, 0), frame_at(1010, 0), settings(1, -1), 10000},
        {"speed 0", frame_at(1000, 0), frame_at(1001, 0), settings(0), 0},
        {"speed 3 truncates", frame_at(1000, 0), frame_at(1000, 100), settings(3), 33},
        {"no previous frame", frame_at(0, 0), frame_at(1000, 0), settings(1), 0},
        {"going back in play", frame_at(1001, 0), frame_at(1000, 0), settings(1), 0},
        {"rewind measures backwards", frame_at(1001, 0), frame_at(1000, 600), settings(1, 2500, ZEF_CONTROL_RWND), 400},
        {"rewind, frame after", frame_at(1000, 0), frame_at(1001, 0), settings(1, 2500, ZEF_CONTROL_RWND), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pacing_wait_ms(c.info, c.last, c.s), c.expected) << c.what;
}

// The wait is not cut to whole milliseconds, except where the cap or the
// 32-bit rule decides it.
TEST(PacingWait, FractionsOfAMillisecondCount) {
    // The same rule in nanoseconds: 33 ms at speed 4 is 8.25 ms, or 8250000. The capped case is
    // 999 / 0.3 = 3330 ms, cut to 2500 ms, whose nanoseconds no longer fit a signed 32-bit number.
    const struct {
        const char* what;
        FrameInfo last, info;
        DisplaySettings s;
        int64_t expected_ns;
    } cases[] = {
        {"33 ms at speed 4", frame_at(1000, 0), frame_at(1000, 33), settings(4), 8250000},
        {"100 ms at speed 3", frame_at(1000, 0), frame_at(1000, 100), settings(3), 33333333},
        {"40 ms at speed 1", frame_at(1000, 0), frame_at(1000, 40), settings(1), 40000000},
        {"capped by duration", frame_at(1000, 0), frame_at(1000, 999), settings(0.3, 2500), 2500000000},
        {"speed 0", frame_at(1000, 0), frame_at(1000, 999), settings(0), 0},
        {"no previous frame", frame_at(0, 0), frame_at(1000, 0), settings(4), 0},
    };
    for (const auto& c : cases) {
        // One nanosecond of slack allows for rounding in the floating-point division.
        EXPECT_NEAR(static_cast<double>(pacing_wait_ns(c.info, c.last, c.s)), static_cast<double>(c.expected_ns), 1.0)
            << c.what;
        EXPECT_EQ(pacing_wait_ns(c.info, c.last, c.s) / 1000000, static_cast<int64_t>(pacing_wait_ms(c.info, c.last, c.s)))
            << c.what << ": the same whole milliseconds";
    }
}

TEST(WaitUntilNextFrameTime, WaitsFromTheLastSendOfTheCamera) {
    FrameInfo last = frame_at(1000, 0);
    FrameInfo info = frame_at(1000, 60);
    DisplaySettings s = settings(1);
    // The wait counts from this moment and the returned time is on the same millisecond timer, so
    // the two can be subtracted.
    last.last_send_ms = timer_ms();
    uint32_t t = zefReader_waitUntilNextFrameTime(&info, &last, &s);
    EXPECT_GE(t - last.last_send_ms, 60u);

    // Sent long ago: the frame is already due.
    FrameInfo far_info = frame_at(1010, 0);
    // The cap is raised above the 10 s gap so that a wait wrongly started now would last the full
    // 10 s. The 5 s limit below then tells it from mere scheduling delay.
    DisplaySettings no_cap = settings(1, 20000);
    last.last_send_ms = timer_ms() - 20000;
    const uint32_t before = timer_ms();
    t = zefReader_waitUntilNextFrameTime(&far_info, &last, &no_cap);
    EXPECT_LT(t - before, 5000u) << "no 10 s wait for a frame already due";

    // Never sent: the wait starts now.
    last.last_send_ms = 0;
    // A last send of 0 means none, not a send at timer zero. The full 60 ms must pass from here,
    // and taking the start before the call keeps the lower bound true.
    const uint32_t start = timer_ms();
    t = zefReader_waitUntilNextFrameTime(&info, &last, &s);
    EXPECT_GE(t - start, 60u);
}

}  // namespace
