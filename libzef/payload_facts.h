// What a picture's or an audio block's own bytes say about it: the size and
// sampling of a JPEG picture, the coding type of an MPEG-4 picture, the shape
// of an IMA ADPCM block. Every read is checked against the given length.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

namespace libzef {

// The start of frame of a JPEG picture.
struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    int h_sampling = 0;  // of component 1
    int v_sampling = 0;
};

// Walks the marker segments from FF D8 to the first start of frame.
bool jpeg_frame_of(const uint8_t* p, size_t n, JpegFrame* out);

// yuvj420p, yuvj422p, yuvj444p or gray8; AV_PIX_FMT_NONE for anything else.
AVPixelFormat jpeg_pixel_format(const JpegFrame& f);

// vop_coding_type of the first picture (0 intra, 1 predicted, 2
// bidirectional, 3 sprite), or -1 when the bytes hold no picture start code.
int mpeg4_picture_type(const uint8_t* p, size_t n);

// True when the bytes begin with a visual object sequence start code, so the
// picture carries its own stream headers.
bool mpeg4_starts_sequence(const uint8_t* p, size_t n);

// A one-channel IMA ADPCM block as WAV files hold it: a 4-byte header
// (16-bit predictor, step index 0..88, a zero byte) and at least one byte of
// nibbles.
bool ima_block_shaped(const uint8_t* p, size_t n);

// Samples one such block of `bytes` bytes decodes to: the header's sample
// and two per byte after it.
int ima_samples_per_block(int bytes);

// The standard sample rate nearest to a measured one (by ratio).
int nearest_standard_rate(double measured);

// The codec a raw video payload looks like, judged by libavformat's own
// probes of elementary streams; AV_CODEC_ID_NONE when none is sure.
AVCodecID codec_of_raw_video(const uint8_t* p, size_t n);

}  // namespace libzef
