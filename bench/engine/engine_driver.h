// One conversion through the real RemuxThread, driven as the desktop window
// drives it: commands pushed onto its queue, its events delivered by a
// console event loop on the calling thread. The caller has set up
// wxWidgets' base library (wxInitializer).
#pragma once

#include <string>

namespace engine_bench {

struct Conversion {
    std::string input, output;
    std::string format;  // "mp4", "avi", ... as the window sends it
    std::string audio;   // "pcm", "mp3", "wma"; "" keeps the engine's default
    double fps = 0;      // frame-rate override, 0 for none
    // false: FFmpeg's log callback is replaced by one that does nothing
    // once the engine has installed its own, to measure what it costs.
    bool logCallback = true;
};

struct ConversionResult {
    bool done = false;    // EVT_REMUX_DONE came, and no EVT_ERROR
    std::string error;    // the EVT_ERROR text otherwise
    long logEvents = 0;   // EVT_LOG_* events of the whole run
    long events = 0;      // all events of the whole run
    double scanSeconds = 0;     // from the open command to the stream list
    double convertSeconds = 0;  // from the start command to EVT_REMUX_DONE
};

// Opens and scans the input, selects every stream, converts. Every stream
// the engine accepts (video and audio) is converted.
ConversionResult RunConversion(const Conversion& c);

}  // namespace engine_bench
