/*
 * Encodes pictures to MPEG-4 one at a time through libavcodec, and can strip the headers in front
 * of a picture. open must succeed before encode is called: it sets up the context, one frame and
 * one packet, which encode uses again for each picture. encode copies the planes into the frame,
 * sends it and collects the packet in the same call. Both return false with a message in error
 * when a step fails.
 */
#include "mpeg4_encode.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace zefsynth {
namespace {

// A fixed quantiser instead of rate control: steady quality, and the same
// pictures from the same input.
constexpr int QUANTISER = 5;

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// These functions accept null pointers, so this also cleans up when open never ran or stopped half
// way.
Mpeg4Encoder::~Mpeg4Encoder() {
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

// Call it once per object: what it allocates is released only by the destructor, after a failure
// too.
bool Mpeg4Encoder::open(int width, int height, int gop, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    if (!codec) {
        error = "libavcodec has no mpeg4 encoder";
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        error = "out of memory for the MPEG-4 encoder";
        return false;
    }
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational{1, 1000};
    context_->gop_size = gop;
    context_->max_b_frames = 0;
    context_->thread_count = 1;
    // With the QSCALE flag the encoder works from global_quality, given in lambda units
    // (FF_QP2LAMBDA per quantiser step), instead of aiming at a bit rate.
    context_->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    context_->global_quality = FF_QP2LAMBDA * QUANTISER;
    int rc = avcodec_open2(context_, codec, nullptr);
    if (rc < 0) {
        error = "cannot open the mpeg4 encoder: " + av_text(rc);
        return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    // The buffer is sized from format, width and height, so these have to be set first.
    rc = av_frame_get_buffer(frame_, 0);
    if (rc < 0) {
        error = "cannot allocate an MPEG-4 picture: " + av_text(rc);
        return false;
    }
    return true;
}

bool Mpeg4Encoder::encode(const Picture& picture, int64_t pts_ms, EncodedPicture& out, std::string& error) {
    // The encoder may still hold a reference to the last picture's buffer. In that case the frame
    // gets a buffer of its own, and the copy below cannot change what the encoder refers to.
    int rc = av_frame_make_writable(frame_);
    if (rc < 0) {
        error = "MPEG-4 picture not writable: " + av_text(rc);
        return false;
    }
    // Copied row by row because linesize, chosen by libavutil, can differ from the picture's
    // stride.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(frame_->data[0] + static_cast<size_t>(y) * frame_->linesize[0],
                    picture.y_plane() + static_cast<size_t>(y) * picture.stride(), static_cast<size_t>(picture.width()));
    // Halves are rounded up so that an odd last row or column keeps its colour: a width of 5 needs
    // 3 chroma samples.
    for (int y = 0; y < (picture.height() + 1) / 2; ++y) {
        const size_t from = static_cast<size_t>(y) * picture.chroma_stride();
        const size_t n = static_cast<size_t>((picture.width() + 1) / 2);
        std::memcpy(frame_->data[1] + static_cast<size_t>(y) * frame_->linesize[1], picture.cb_plane() + from, n);
        std::memcpy(frame_->data[2] + static_cast<size_t>(y) * frame_->linesize[2], picture.cr_plane() + from, n);
    }
    frame_->pts = pts_ms;
    frame_->quality = context_->global_quality;
    rc = avcodec_send_frame(context_, frame_);
    if (rc < 0) {
        error = "mpeg4 encoder refused a picture: " + av_text(rc);
        return false;
    }
    // A request for more input (EAGAIN) counts as a failure here, since each call has to deliver
    // its own picture.
    rc = avcodec_receive_packet(context_, packet_);
    if (rc < 0) {
        error = "mpeg4 encoder held a picture back: " + av_text(rc);
        return false;
    }
    out.bytes.assign(packet_->data, packet_->data + packet_->size);
    out.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    // Releases the packet's data, so the bytes and the key flag are taken out before.
    av_packet_unref(packet_);
    return true;
}

// A picture that already begins with 00 00 01 B6 matches at i = 0 and comes back whole. Input
// shorter than four bytes never enters the loop and gives an empty result.
std::vector<uint8_t> mpeg4_without_stream_headers(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB6)
            return std::vector<uint8_t>(bytes.begin() + static_cast<long>(i), bytes.end());
    return {};
}

}  // namespace zefsynth
