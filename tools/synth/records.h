// The stored records: a picture (PicHeader, text block, payload, bitmap
// block), an audio block (AudHeader, payload) and a text record (a
// PicHeader of the older version whose payload is the text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace zefsynth {

// The recorder's status text between a picture's header and its payload:
// its frame number and the activity of the 16 detector groups, in the
// fixed columns the index reads them from, on one line. Ends with a NUL and is padded
// with NULs to a multiple of 4 bytes.
std::vector<uint8_t> picture_text_block(uint32_t frame_no, const AlarmPlan* alarm);

// A bitmap block with two portable bitmaps (40 x 30): the mask of the zone
// in alarm ("Motion zone N") and the cells that see motion ("Motion cells").
std::vector<uint8_t> bitmap_block(int zone, int64_t t_ms);
constexpr int BITMAPS_PER_BLOCK = 2;

struct PictureRecord {
    const CameraPlan* camera;
    int64_t time_ms;
    int utc_offset;
    const AlarmPlan* alarm;           // null when no alarm is on
    int vid_format;                   // as stored
    const std::vector<uint8_t>* text;    // text block, may be empty
    const std::vector<uint8_t>* payload;
    const std::vector<uint8_t>* bitmaps; // bitmap block, may be empty
};
void build_picture(const PictureRecord& r, std::vector<uint8_t>& out);

void build_audio(int channel, int mode, int64_t time_ms, const std::vector<uint8_t>& payload, std::vector<uint8_t>& out);

// A text record: an alarm text (alarm field set, indexed with the alarm
// flag) or a recorder status text (status bit 3 set); the text ends with a
// NUL, which the reader overwrites with its own.
void build_text(const CameraPlan& camera, int64_t time_ms, int utc_offset, const std::string& alarm_field,
                bool status, const std::string& text, std::vector<uint8_t>& out);

// The alarm field of pictures taken while an alarm is on.
std::string alarm_field(int zone);

}  // namespace zefsynth
