// The cameras of a whole recording, for the variable a recorder's web pages
// take their camera list from: every file of the run, every record, not just
// the first frames of the open file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zefreader.h"

struct RecordingCamera {
    int32_t cam;        // 1..64 (audio: the channel)
    std::string title;  // of its first picture, at most 15 characters; "" for audio and layout records
};

// The cameras found in the files of info's list, by number.
std::vector<RecordingCamera> recording_cameras(const FrameInfo& info);
