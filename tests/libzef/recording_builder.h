// Recordings for the libzef tests, written through the library's writing
// exports, with real JPEG (libjpeg), MPEG-4 and IMA ADPCM (libavcodec)
// payloads. Every record written is remembered with what a reader of the
// recording must get back for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_records.h"

namespace libzef_test {

using Bytes = std::vector<uint8_t>;

// A private folder below the test folder (ZEF_TEST_TMP), made afresh.
std::string fresh_dir(const std::string& name);

constexpr int64_t kStartMs = 1700000000250LL;  // 2023-11-14, 22:13:20.250 UTC

enum class Kind { JPEG, BARE_JPEG, MPEG4, OTHER_VIDEO, AUDIO, TEXT };

// One record as written and as it must be read back.
struct Written {
    Kind kind = Kind::JPEG;
    int number = 0;    // camera, or audio channel
    int64_t time_ms = 0;
    Bytes payload;     // the payload stored (a bare scan for BARE_JPEG)
    Bytes original;    // BARE_JPEG: the complete picture the scan was cut from
    bool key = true;
    int vid_format = 0;  // JPEG pictures: 0 (4:2:2) or 1 (4:2:0)
    int file = 0;      // file of the run it went into
    std::string text;  // TEXT: the text; pictures: the alarm
};

class RecordingBuilder {
public:
    explicit RecordingBuilder(std::string base) : base_(std::move(base)) {}

    // Pictures of camera `cam` every `step_ms` from `from_ms`, `count` of
    // them, interleaved by time with everything else added.
    void jpeg_camera(int cam, const std::string& title, int vid_format, bool bare, int count, int64_t from_ms,
                     int step_ms, int width = 96, int height = 64);
    // MPEG-4 pictures from libavcodec's encoder (no B-frames, key picture
    // every `gop`), stored without their own stream headers as key pictures
    // of vid_format 5 and predicted ones of 4.
    void mpeg4_camera(int cam, const std::string& title, int count, int gop, int64_t from_ms, int step_ms,
                      int width = 96, int height = 64);
    // Pictures of another video format with the given payloads.
    void other_pictures(int cam, const std::string& title, int vid_format, const std::vector<Bytes>& payloads,
                        int64_t from_ms, int step_ms);
    // IMA ADPCM blocks of a tone, encoded by libavcodec, at their real times.
    void audio_channel(int channel, int sample_rate, int count, int64_t from_ms);
    // Audio blocks of `block_bytes` made by hand (shaped like IMA blocks
    // unless `shaped` is false), times from the rate, +-1 ms jitter.
    void raw_audio(int channel, int sample_rate, int block_bytes, int count, int64_t from_ms, bool shaped = true);
    void text(int cam, int64_t time_ms, const std::string& text);
    // Alarm text on pictures of camera `cam` from `from_ms` to `to_ms`.
    void alarm(int cam, int64_t from_ms, int64_t to_ms, const std::string& text);

    // Writes everything in time order, at most `per_file` records a file.
    // Returns the path of the first file; fails the test on a write error.
    std::string write(int per_file = 100000);

    const std::vector<Written>& records() const { return records_; }
    // The pictures and audio blocks a reader delivers as packets, in order.
    std::vector<Written> packets() const;
    std::vector<std::string> files() const;

private:
    Bytes record_bytes(const Written& w) const;

    std::string base_;
    std::vector<Written> records_;
    struct Alarm {
        int cam;
        int64_t from_ms, to_ms;
        std::string text;
    };
    std::vector<Alarm> alarms_;
    std::vector<std::string> titles_ = std::vector<std::string>(33);
    std::vector<std::pair<int, int>> sizes_ = std::vector<std::pair<int, int>>(33);
    int files_ = 0;
};

}  // namespace libzef_test
