#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t NS_PER_S = 1000000000;

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * NS_PER_S + ts.tv_nsec;
}

uint32_t g_time_base = 0;

}  // namespace

uint32_t clock_millis() { return static_cast<uint32_t>(static_cast<uint64_t>(monotonic_ns() / NS_PER_MS)); }

void clock_sleep_ms(uint32_t ms) {
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

uint32_t timer_ms() { return clock_millis() - g_time_base; }

void timer_fix_time_base() {
    if (g_time_base == 0) {
        g_time_base = clock_millis();
        if (g_time_base == 0) g_time_base = 1;  // 0 means "not fixed"
    }
}

uint32_t timer_time_base() { return g_time_base; }

int64_t clock_nanos() { return monotonic_ns(); }

int64_t clock_nanos_of_timer(uint32_t timer_value) {
    const int64_t now = monotonic_ns();
    // The timer is the low 32 bits of the millisecond clock less the base:
    // step back from now by how far the timer has moved on since that value.
    const int64_t now_ms = now / NS_PER_MS;
    const uint32_t timer_now = static_cast<uint32_t>(static_cast<uint64_t>(now_ms)) - g_time_base;
    const uint32_t behind = timer_now - timer_value;
    return (now_ms - static_cast<int64_t>(behind)) * NS_PER_MS;
}

void clock_sleep_until_ns(int64_t deadline_ns) {
    if (deadline_ns <= 0) return;
    timespec at{static_cast<time_t>(deadline_ns / NS_PER_S), static_cast<long>(deadline_ns % NS_PER_S)};
    // An absolute deadline: an interrupted sleep resumes to the same instant
    // instead of adding its remainder to a later start.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
