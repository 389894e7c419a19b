// Pacing of the stream: how long a frame waits after the last frame sent
// for its camera.
#pragma once

#include <cstdint>

#include "zefreader.h"

// The wait in ms between sending `last` and sending `info`: their recorded
// distance (reversed when playing backwards) divided by the speed, at most
// the settings' duration. 0 for a speed of 0 or frames without times.
uint32_t pacing_wait_ms(const FrameInfo& info, const FrameInfo& last, const DisplaySettings& s);

// The same wait in ns, without rounding the division down to whole
// milliseconds (a 33 ms distance at speed 4 waits 8.25 ms).
int64_t pacing_wait_ns(const FrameInfo& info, const FrameInfo& last, const DisplaySettings& s);
