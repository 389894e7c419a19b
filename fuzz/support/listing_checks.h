// Checks of what the getters and listings hand out for a frame record: every
// listing entry two NUL-terminated texts, every text inside its buffer.
#pragma once

#include "zefreader.h"

namespace fuzz {

// Runs every listing and getter of the open recording and of the frame in
// info (zefReader_getFileInfo, getIndexInfo, getImageInfo, getCamera,
// getFrameSize, getStreamDate, getStreamName, ...), checking each result.
void check_listings(FrameInfo& info);

// zefReader_getCamerasInfo over n frames: numbers 1..64 in ascending order,
// titles terminated; the nodes are freed.
void check_camera_listing(FrameInfo& info, int n);

}  // namespace fuzz
