// Which streams a recording holds, found when it is opened: one per camera
// (and coding) and one per audio channel, over the whole run of files,
// without reading every record. Each file's data header says which record
// types of which channels it holds (its sequence masks); the first frames of
// the file where a stream is first announced give its parameters (picture
// size, sampling, title, audio block size and sample rate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

#include "frame_source.h"

namespace libzef {

enum class StreamKind { JPEG, MPEG4, OTHER_VIDEO, AUDIO };

// What the frame in a source's buffer is.
struct FrameFacts {
    enum Kind { PICTURE, AUDIO_BLOCK, TEXT, IGNORED } kind = IGNORED;
    StreamKind stream_kind = StreamKind::JPEG;
    int number = 0;          // camera, or audio channel
    int32_t stream_id = 0;   // the loader's stream id
    int vid_format = -1;
    const uint8_t* payload = nullptr;
    int size = 0;
    int64_t time_ms = 0;
    const PicHeader* pic = nullptr;  // pictures and text records
    const AudHeader* aud = nullptr;  // audio blocks
    const char* text = nullptr;      // text records
};
FrameFacts facts_of_frame(FrameSource& src, int length);

// One stream as it will be created, with what was measured for it.
struct StreamPlan {
    StreamKind kind = StreamKind::JPEG;
    int number = 0;
    int32_t stream_id = 0;
    AVCodecID codec_id = AV_CODEC_ID_NONE;  // NONE: a coding left out
    int vid_format = -1;                    // of the first picture
    std::string title;
    int width = 0;
    int height = 0;
    AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;
    int32_t utc_offset = 0;
    int64_t first_ms = -1;
    int64_t last_ms = -1;
    int64_t frames = 0;
    int found_in_file = 0;  // of the run
    // audio
    int block_align = 0;
    int samples_per_block = 0;
    int sample_rate = 0;        // 0 until measured
    uint32_t audio_mode = 0;
    bool ima_shaped = true;
    int64_t samples_before_last = 0;  // samples of every block before the last one seen
    int last_block_samples = 0;
};

// Starts a plan from the first frame of its stream.
StreamPlan plan_from_frame(const FrameFacts& f);
// Adds a later frame of the same stream to the measures.
void measure_frame(StreamPlan* plan, const FrameFacts& f);
// The sample rate the blocks measured so far give, snapped to a standard
// rate; 0 when they do not span enough time to tell.
int measured_sample_rate(const StreamPlan& plan);
// True when a frame belongs to the plan's stream (asked for every packet).
inline bool frame_belongs_to(const StreamPlan& plan, const FrameFacts& f) {
    return plan.kind == f.stream_kind && plan.number == f.number;
}

struct Survey {
    std::vector<StreamPlan> streams;  // cameras by number, then audio by channel
    int64_t end_ms = -1;              // last recorded second of the run, in ms
};

// Surveys the source's run of files and leaves the source at the first
// entry of its first file. `log_ctx` receives the warnings (av_log).
void survey_recording(void* log_ctx, FrameSource& src, Survey* out);

}  // namespace libzef
