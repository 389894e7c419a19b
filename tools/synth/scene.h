// The moving scene a synthetic camera sees: sky, ground, a building whose
// windows light up, a vehicle driving across, a person walking, a blinking
// lamp and a little sensor noise, with the recorder's text drawn over it.
// Everything moves with the recorded time, so cameras at different rates
// show the same motion at their own steps.
#pragma once

#include <cstdint>
#include <string>

#include "picture.h"

namespace zefsynth {

struct SceneFrame {
    int style = 0;           // colours and layout: one per camera
    int64_t t_ms = 0;        // time since the recording started
    uint32_t frame_no = 0;   // varies the noise from picture to picture
    std::string top_line;    // camera number and name
    std::string bottom_line; // date and time
    std::string alarm_line;  // drawn top right while an alarm is on, or empty
};

void paint_scene(Picture& picture, const SceneFrame& frame);

}  // namespace zefsynth
