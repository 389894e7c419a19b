// Inputs made by the real ffmpeg program, and the real ffprobe as the judge
// of what the engine wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine_test {

// A folder of this test process, removed at its end.
const std::string& TempDir();
// A path of a new file name in TempDir().
std::string TempPath(const std::string& name);

// Runs a shell command; returns its standard output, and its exit status in
// `status` when given.
std::string Run(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& s);

// Made once per process and kept in TempDir():
// 40 pictures 160x120 at 10 per second, MJPEG, with IMA ADPCM audio of a
// 440 Hz tone at 8000 Hz over the same 4 s.
const std::string& MjpegAdpcmAvi();
// The same pictures without audio.
const std::string& MjpegAvi();
// 30 MPEG-4 pictures at 10 per second, a key picture every 10, no B-frames.
const std::string& Mpeg4Avi();
// A 4 s WAV of IMA ADPCM audio at 8000 Hz.
const std::string& AdpcmWav();

// One line of `ffprobe -show_entries` per packet or stream, as key=value
// maps.
using Fields = std::map<std::string, std::string>;
std::vector<Fields> ProbeStreams(const std::string& path);
std::vector<Fields> ProbePackets(const std::string& path, int stream);
// Decodes every frame of `path` with ffmpeg (-xerror); empty when it decoded
// without an error, else what ffmpeg said.
std::string DecodeErrors(const std::string& path);
// The packets of a stream as ffmpeg's framemd5 sees them: one md5 per packet.
std::vector<std::string> PacketMd5s(const std::string& path, const std::string& stream);

}  // namespace engine_test
