// The library's millisecond clock: monotonic, 32 bits, wrapping; and the
// finer monotonic clock that pacing waits on.
#pragma once

#include <cstdint>

// Raw monotonic milliseconds.
uint32_t clock_millis();

// The library's timer: milliseconds since the process-wide time base. The
// base is 0 (so the timer equals clock_millis()) until the first successful
// open of a recording fixes it with timer_fix_time_base().
uint32_t timer_ms();
// Fixes the time base to the current clock when it is still 0. Unlocked: the
// first opens of a process should not race.
void timer_fix_time_base();
uint32_t timer_time_base();

// Sleeps for at least `ms` milliseconds.
void clock_sleep_ms(uint32_t ms);

// Monotonic nanoseconds (the clock clock_millis() counts in milliseconds).
int64_t clock_nanos();
// The monotonic time, in ns, at which the library's timer read `timer_value`
// most recently (the start of that millisecond).
int64_t clock_nanos_of_timer(uint32_t timer_value);
// Sleeps until the monotonic clock reaches `deadline_ns` (returns at once
// when it has already passed). Signals do not cut the sleep short.
void clock_sleep_until_ns(int64_t deadline_ns);
