// A recording made by the recording maker, converted as a user would convert
// it, with what a conversion must keep of it: the pictures the library's
// frame loader delivers (bare scans with their rebuilt header), their times
// and key flags, and the span of its sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine_test {

struct Picture {
    int64_t timeMs;  // recorded time, ms since 1970
    bool key;
    std::vector<uint8_t> bytes;  // as the frame loader delivers it
};

struct RecordedCamera {
    int camera;
    std::string title;
    std::string codec;  // "mjpeg" or "mpeg4"
    bool bareScans;
    // The camera's pictures from the input file onwards, and of those the
    // ones a conversion writes: from the first key picture on.
    std::vector<Picture> pictures;
    std::vector<Picture> written;
};

struct MadeRecording {
    // Three cameras (JPEG files 4:2:0, bare scans 4:2:2, MPEG-4) and IMA
    // ADPCM audio, 6 s over five partition files. A conversion starts from
    // the first later file in which the MPEG-4 camera begins on a predicted
    // picture: the run from there on is read, as when a user picks that
    // file.
    std::string input;
    std::vector<std::string> files;  // the run from the input on
    int packets = 0;                 // pictures and audio blocks from the input on
    std::vector<RecordedCamera> cameras;  // in input stream order
    double audioSeconds = 0;  // first block from the input on to the end of the last block
    int audioRate = 0;
};

// Made once per test process, in TempDir(). Fails the calling test (and
// returns a recording without cameras) when it cannot be made.
const MadeRecording& ConversionRecording();

// The lower-case hexadecimal MD5 of the bytes, as ffmpeg's framemd5 prints it.
std::string Md5(const std::vector<uint8_t>& bytes);

}  // namespace engine_test
