// The recordings the engine's benchmarks convert, made by the recording maker
// into the build folder the first time they are asked for and kept there, so
// a second run measures conversions only.
#pragma once

#include <cstdint>
#include <string>

namespace engine_bench {

// One JPEG camera, 704x576 at 25 pictures a second, about `mib` MiB in
// partitions of 50 MiB. Returns the first file's path, "" on failure.
std::string PicturesRecording(int mib);
// Four cameras (three JPEG, one MPEG-4) and IMA ADPCM audio, about `mib` MiB.
std::string MixedRecording(int mib);
// The pictures of PicturesRecording(mib) in an MJPEG AVI at 25 a second,
// byte for byte the same pictures: what FFmpeg's own program is given.
std::string PicturesAvi(int mib);

// Bytes of the recording's run of files, or of one file.
int64_t RecordingBytes(const std::string& first);
// A path for an output of the benchmarks.
std::string OutputPath(const std::string& name);

}  // namespace engine_bench
