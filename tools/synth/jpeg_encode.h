// JPEG pictures as a recorder writes them: baseline, the standard Huffman
// tables, the quantisation tables of the recorder's quality factor
// ((reference x factor + 25) / 50, limited to 1..255), luma sampled 2 x 1
// (vid_format 0) or 2 x 2 (vid_format 1) against the colour planes, no
// restart markers. Such a picture cut down to its scan is rebuilt by the
// reader into an equivalent JPEG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace zefsynth {

// Encodes the picture (its sub_y gives the sampling) with the tables of
// `factor` (1..255). A non-empty `comment` goes into a comment segment
// after the JFIF header. Empty on failure.
std::vector<uint8_t> encode_recorder_jpeg(const Picture& picture, int factor, const std::string& comment);

}  // namespace zefsynth
