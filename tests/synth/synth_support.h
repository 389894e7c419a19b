// What the recording maker's tests share: a private folder, recordings made
// with the maker, every frame read back through the library's exports, and
// real decoders (libjpeg, libavcodec) as judges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

namespace synth_test {

using Bytes = std::vector<uint8_t>;

// A new empty folder below this process's private folder (removed at exit).
std::string make_folder(const std::string& name);

// Makes a recording into a new folder `name`; fails the test on error.
zefsynth::Report make_recording(const std::string& name, zefsynth::Options options);

// The options of the recording most tests read: all four kinds of JPEG
// camera, an MPEG-4 camera, audio, a few seconds over several files.
zefsynth::Options rich_options();

enum class Kind { video, audio, other };

// One frame as zefReader_loadFrame delivered it.
struct Loaded {
    Kind kind;
    int stream_id;
    int vid_format;   // zefReader_getFrameSubType
    int64_t time_ms;  // image_time and image_ms
    Bytes payload;    // the returned length from data
    std::string text; // "" for none
    bool file_changed;  // the loader moved to another file for this frame
    std::string file;   // the file it came from
    Bytes record;       // the whole buffer up to the end of the payload
    int payload_at;     // data - buffer
};

// Every frame of the recording that starts with `first_file`, in the order
// the loader delivers them; the number of files of its run in *n_files.
std::vector<Loaded> read_back(const std::string& first_file, int* n_files = nullptr,
                              std::vector<std::string>* files = nullptr);

// libjpeg decodes the picture without a warning; its size and the vertical
// sampling of its first component come back, with the luma plane.
bool decode_jpeg(const Bytes& jpeg, int& width, int& height, int& luma_v_sampling, Bytes* luma = nullptr);

// The picture's record with the reader's start of sequence inserted (key
// pictures), as a client does before handing it to a decoder: the payload.
Bytes with_start_of_sequence(const Loaded& frame);

// Decodes MPEG-4 pictures in order with libavcodec; the sizes of the
// pictures that came out, and the number of packets or pictures refused.
struct Mpeg4Result {
    std::vector<std::pair<int, int>> sizes;
    int errors = 0;
};
Mpeg4Result decode_mpeg4(const std::vector<Bytes>& packets);

// Decodes IMA ADPCM WAV blocks (one channel) with libavcodec's
// adpcm_ima_wav; the samples of each block, empty for a block refused.
std::vector<std::vector<int16_t>> decode_adpcm(const std::vector<Bytes>& blocks, int sample_rate, int block_align);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

}  // namespace synth_test
