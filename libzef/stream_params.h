// An AVStream made from a surveyed stream: codec parameters a decoder and a
// muxer need, time base 1/1000, start time, duration, "title" metadata.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "stream_survey.h"

namespace libzef {

// Null when the stream cannot be made (no memory).
AVStream* create_stream(AVFormatContext* s, const StreamPlan& plan, int64_t end_ms);

// Milliseconds one audio packet of the plan lasts, or 0 for video.
int packet_duration_ms(const StreamPlan& plan);

// The 28-byte MPEG-4 start of sequence the library gives key pictures of
// this size; empty on failure.
std::vector<uint8_t> mpeg4_start_of_sequence(int width, int height);

}  // namespace libzef
