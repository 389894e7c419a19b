// The library's millisecond clock: monotonic, 32 bits, wrapping.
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
