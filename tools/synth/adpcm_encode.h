// The audio of a recorder's microphone: IMA ADPCM in WAV blocks, one
// channel, encoded by libavcodec's adpcm_ima_wav from a tone that sweeps
// up and down between 400 and 1600 Hz every six seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace zefsynth {

// WAV block size for a sample rate, as recorders choose it: 256 bytes up
// to 11025 Hz, 512 up to 22050 Hz, 1024 above.
int adpcm_block_align(int sample_rate);
// Samples in one block: a 4-byte block header holds the first sample, the
// remaining bytes two samples each.
int adpcm_samples_per_block(int block_align);

class AdpcmEncoder {
  public:
    AdpcmEncoder() = default;
    ~AdpcmEncoder();
    AdpcmEncoder(const AdpcmEncoder&) = delete;
    AdpcmEncoder& operator=(const AdpcmEncoder&) = delete;

    bool open(int sample_rate, int block_align, std::string& error);
    int samples_per_block() const { return samples_per_block_; }
    // Encodes the next block of the tone into `block` (block_align bytes).
    bool next_block(std::vector<uint8_t>& block, std::string& error);

  private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int sample_rate_ = 0;
    int samples_per_block_ = 0;
    int64_t sample_ = 0;   // samples made so far
    double phase_ = 0;     // of the tone, in turns
};

}  // namespace zefsynth
