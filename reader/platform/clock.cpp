#include "platform/clock.h"

#include <cerrno>
#include <ctime>

uint32_t clock_millis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void clock_sleep_ms(uint32_t ms) {
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

namespace {
uint32_t g_time_base = 0;
}

uint32_t timer_ms() { return clock_millis() - g_time_base; }

void timer_fix_time_base() {
    if (g_time_base == 0) {
        g_time_base = clock_millis();
        if (g_time_base == 0) g_time_base = 1;  // 0 means "not fixed"
    }
}

uint32_t timer_time_base() { return g_time_base; }
