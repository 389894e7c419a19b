// The plan of a recording, made before anything is encoded: what each
// camera is, when each of its pictures is taken, when alarms and status
// messages happen and when each audio block starts. Every time comes from
// the seed and the options alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

namespace zefsynth {

struct CameraPlan {
    int cam = 0;          // 1-based camera number
    std::string title;
    bool mpeg4 = false;
    int vid_format = 0;   // JPEG: 0 (4:2:2) or 1 (4:2:0); MPEG-4: 5
    bool bare_scans = false;
    int width = 0, height = 0;
    int factor = 0;       // JPEG quality factor
    double fps = 0;
    int gop = 0;          // MPEG-4: pictures per group
    bool text_block = false;  // a status text block between header and payload
    bool comment = false;     // a JPEG comment segment with the name and time
    int bitmap_every = 0;     // every Nth picture carries a bitmap block (0: none)
    int style = 0;            // scene colours
    std::vector<int64_t> times;  // of its pictures, ms since 1970
};

struct AlarmPlan {
    int camera_index = 0;  // into RecordingPlan::cameras
    int zone = 1;          // 1..4
    int64_t start_ms = 0, end_ms = 0;
};

struct StatusPlan {
    int64_t time_ms = 0;
    std::string text;
};

struct AudioPlan {
    bool present = false;
    int sample_rate = 0, block_align = 0, samples_per_block = 0;
    int64_t first_ms = 0;  // time of the first sample
    int64_t blocks = 0;
    // Time of block k: the time of its first sample, rounded to the
    // millisecond from the exact sample count, so block times never drift
    // from the sample rate.
    int64_t block_time(int64_t k) const {
        return first_ms + (k * samples_per_block * 1000 + sample_rate / 2) / sample_rate;
    }
};

enum class EventKind : uint8_t { picture, audio, alarm_text, status_text };

struct Event {
    int64_t time_ms;
    EventKind kind;
    int index;   // camera index for pictures; alarm or status index
    int64_t n;   // picture number of the camera, or audio block number
};

struct RecordingPlan {
    int64_t start_ms = 0;
    int utc_offset = 60;  // minutes
    std::vector<CameraPlan> cameras;
    std::vector<AlarmPlan> alarms;
    std::vector<StatusPlan> statuses;
    AudioPlan audio;
    std::vector<Event> events;  // in time order: the order of writing
};

// The plan for valid options (see check_options).
RecordingPlan make_plan(const Options& options);

// "" when the options can be used, else what is wrong with them.
std::string check_options(const Options& options);

// The alarm that camera `camera_index` is in at time t, or null.
const AlarmPlan* alarm_at(const RecordingPlan& plan, int camera_index, int64_t t);

}  // namespace zefsynth
