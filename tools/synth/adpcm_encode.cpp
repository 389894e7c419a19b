/*
 * Synthesises a tone that sweeps up and down and encodes it as one-channel IMA ADPCM blocks with
 * libavcodec. open must succeed before next_block is called. Each next_block call makes one block,
 * and the sample count and phase carry over, so consecutive blocks form one continuous sound.
 */
#include "adpcm_encode.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace zefsynth {
namespace {

constexpr double LOW_HZ = 400, HIGH_HZ = 1600;
constexpr double SWEEP_SECONDS = 6;  // up and back down
constexpr double AMPLITUDE = 0.35 * 32767;

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

int adpcm_block_align(int sample_rate) { return sample_rate <= 11025 ? 256 : sample_rate <= 22050 ? 512 : 1024; }

// The 4-byte block header holds the first sample, and each later byte holds two 4-bit samples: 256
// bytes give 252 * 2 + 1 = 505.
int adpcm_samples_per_block(int block_align) { return (block_align - 4) * 2 + 1; }

// Also cleans up after an open that failed part-way, since open frees nothing itself and these
// calls accept null pointers.
AdpcmEncoder::~AdpcmEncoder() {
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool AdpcmEncoder::open(int sample_rate, int block_align, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("adpcm_ima_wav");
    if (!codec) {
        error = "libavcodec has no adpcm_ima_wav encoder";
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        error = "out of memory for the audio encoder";
        return false;
    }
    context_->sample_rate = sample_rate;
    context_->sample_fmt = AV_SAMPLE_FMT_S16P;
    av_channel_layout_default(&context_->ch_layout, 1);
    context_->time_base = AVRational{1, sample_rate};
    context_->flags |= AV_CODEC_FLAG_BITEXACT;
    // The result is not checked here; a block size the encoder did not take shows up in the
    // frame_size comparison below.
    av_opt_set_int(context_->priv_data, "block_size", block_align, 0);
    int rc = avcodec_open2(context_, codec, nullptr);
    if (rc < 0) {
        error = "cannot open the adpcm_ima_wav encoder: " + av_text(rc);
        return false;
    }
    if (context_->frame_size != adpcm_samples_per_block(block_align)) {
        error = "adpcm_ima_wav encoder chose " + std::to_string(context_->frame_size) + " samples per block, not " +
                std::to_string(adpcm_samples_per_block(block_align));
        return false;
    }
    sample_rate_ = sample_rate;
    samples_per_block_ = context_->frame_size;
    frame_->format = AV_SAMPLE_FMT_S16P;
    frame_->nb_samples = samples_per_block_;
    frame_->sample_rate = sample_rate;
    av_channel_layout_default(&frame_->ch_layout, 1);
    // Allocates from the format, sample count and channel layout, so those must be set first.
    rc = av_frame_get_buffer(frame_, 0);
    if (rc < 0) {
        error = "cannot allocate an audio frame: " + av_text(rc);
        return false;
    }
    return true;
}

bool AdpcmEncoder::next_block(std::vector<uint8_t>& block, std::string& error) {
    // The encoder may still hold a reference to the previous block's samples; in that case this
    // gives the frame its own buffer before they are overwritten.
    int rc = av_frame_make_writable(frame_);
    if (rc < 0) {
        error = "audio frame not writable: " + av_text(rc);
        return false;
    }
    int16_t* samples = reinterpret_cast<int16_t*>(frame_->data[0]);
    for (int i = 0; i < samples_per_block_; ++i, ++sample_) {
        const double t = static_cast<double>(sample_) / sample_rate_;
        const double along = std::fmod(t, SWEEP_SECONDS) / SWEEP_SECONDS;  // 0..1
        // At 1.5 s along is 0.25 and the tone 1000 Hz; it peaks at 1600 Hz at 3 s and is back at
        // 1000 Hz at 4.5 s.
        const double hz = LOW_HZ + (HIGH_HZ - LOW_HZ) * (along < 0.5 ? along * 2 : 2 - along * 2);
        // Adding up the phase, in turns, keeps the wave unbroken while the frequency changes; the
        // next line keeps it within one turn, so precision does not fade over a long recording.
        phase_ += hz / sample_rate_;
        phase_ -= std::floor(phase_);
        samples[i] = static_cast<int16_t>(std::lround(AMPLITUDE * std::sin(2 * M_PI * phase_)));
    }
    // sample_ already points past this block, so the subtraction gives its first sample: 0, then
    // 505 for 256-byte blocks.
    frame_->pts = sample_ - samples_per_block_;
    rc = avcodec_send_frame(context_, frame_);
    if (rc < 0) {
        error = "adpcm_ima_wav encoder refused a block: " + av_text(rc);
        return false;
    }
    // One full frame must yield one packet at once; an encoder asking for more input counts as an
    // error too.
    rc = avcodec_receive_packet(context_, packet_);
    if (rc < 0) {
        error = "adpcm_ima_wav encoder held a block back: " + av_text(rc);
        return false;
    }
    // Copied before av_packet_unref, which releases the packet's data.
    block.assign(packet_->data, packet_->data + packet_->size);
    av_packet_unref(packet_);
    return true;
}

}  // namespace zefsynth
