// A small recording for the request targets: JPEG cameras (whole pictures,
// bare scans, an alarm text, a bitmap block), an MPEG-4 camera (key
// pictures without stream headers, predicted pictures), audio blocks and a
// text record, over three numbered files. Every record carries the same
// time, so a stream never waits, whatever speed a request asks for.
#pragma once

#include <string>

namespace fuzz {

// Writes "<dir>/rec_000.zef", "<dir>/rec_000_001.zef", ... and a settings
// file that maps 127.0.0.1:8080 to the first. Returns the first file's path.
std::string write_sample_recording(const std::string& dir);

}  // namespace fuzz
