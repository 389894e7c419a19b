// Recordings made by the recording maker (zeftool synth) and the real
// ffprobe as the judge of what the program wrote.
#pragma once

#include <wx/arrstr.h>

#include <map>
#include <string>
#include <vector>

namespace gui_test {

// A folder of this test process, removed when the process ends.
const std::string& ScratchDir();

// Runs a shell command; its standard output, and its exit status in `status`.
std::string RunCommand(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);

struct Recording {
    std::string first;               // the path of the run's first file, what a person picks
    std::vector<std::string> names;  // the run's file names, without folder and extension
    std::map<std::string, int> pictures;  // per camera name, as the maker reports them
};

// Makes (once per process and set of options) a recording with zeftool synth.
const Recording& SynthRecording(const std::string& name, const std::string& options);
// Two JPEG cameras ("Gate" and "Yard", about 4 s of pictures) and one
// IMA ADPCM channel ("Audio 1"), over a run of partition files.
const Recording& SmallRecording();
// Four JPEG cameras over 60 s, 7500 pictures: long enough to stop halfway.
const Recording& LongRecording();

// The files of a JPG output named `path` ("out.JPG" gives out_000001.JPG,
// out_000002.JPG, ...), in their order.
std::vector<std::string> NumberedPictures(const std::string& path);

// The texts as a wxWidgets string array, for comparing with a list's lines.
wxArrayString Strings(const std::vector<std::string>& texts);

using Fields = std::map<std::string, std::string>;
// ffprobe's view of each stream (codec_type, codec_name, nb_read_packets,
// avg_frame_rate, duration, ...); empty when ffprobe cannot read the file.
std::vector<Fields> ProbeStreams(const std::string& path);

// What zeftool streams lists for a ZEF recording, one line per stream
// ("0<TAB>mjpeg<TAB>Gate: ..."); empty when it cannot read the file.
std::vector<std::string> ZefStreams(const std::string& path);

}  // namespace gui_test
