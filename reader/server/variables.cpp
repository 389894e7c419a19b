#include "server/variables.h"

#include "server/framing.h"
#include "server/recording_cameras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// printf-style numbers: std::to_string would leave a template's table among
// the library's exported symbols.
std::string decimal(long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", v);
    return text;
}

constexpr size_t MAX_TITLES = 100;
constexpr int UTC_OFFSET_LOADS = 100;

// The titles of the recording's cameras, each quoted, separated by commas:
// every camera of every file, so that a camera that starts late is listed
// as surely as one that a display request shows.
std::string camera_titles(FrameInfo* info) {
    std::string text;
    size_t n = 0;
    for (const RecordingCamera& camera : recording_cameras(*info)) {
        if (n++ == MAX_TITLES) break;
        if (!text.empty()) text += ',';
        text += '"';
        text += camera.title;
        text += '"';
    }
    return text;
}

// utc_offset of the first valid picture of the open file.
std::string utc_offset(FrameInfo* info) {
    DisplaySettings s;
    std::memset(&s, 0, sizeof s);
    zefReader_setDisplaySettingsDefaults(&s);
    s.seek_position = 0;  // from the start, whatever was read before
    for (int i = 0; i < UTC_OFFSET_LOADS; ++i) {
        int r = zefReader_loadFrame(info, &s, nullptr);
        if (r < 0) break;
        if (r == 0 || !zefReader_frameIsVideo(info) || !info->buffer ||
            info->buffer_size < static_cast<int32_t>(sizeof(PicHeader)))
            continue;
        PicHeader pic;
        std::memcpy(&pic, info->buffer, sizeof pic);
        if (!pic_header_valid(pic)) continue;
        return decimal(pic.utc_offset);
    }
    return "0";
}

std::string current_julian(FrameInfo*) { return decimal(static_cast<long long>(std::time(nullptr))); }
std::string live_cameras(FrameInfo*) { return "255 ,0 "; }
std::string no_telemetry(FrameInfo*) { return "0 ,0 "; }
std::string no_audio_channels(FrameInfo*) { return "0"; }

struct Variable {
    const char* name;
    std::string (*value)(FrameInfo*);
};

constexpr Variable VARIABLES[] = {
    {"c_title[]", camera_titles},
    {"utc_offset", utc_offset},
    {"live_cam[]", live_cameras},
    {"rs485_telm_enable_mask[]", no_telemetry},
    {"coax_telm_enable_mask[]", no_telemetry},
    {"aud_chans", no_audio_channels},
    {"current_julian", current_julian},
};

}  // namespace

std::string variable_value(const std::string& name, FrameInfo* info) {
    for (const Variable& v : VARIABLES) {
        if (name == v.name) return v.value(info);
    }
    return "Undefined";
}
