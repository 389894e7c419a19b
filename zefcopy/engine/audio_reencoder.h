// Re-encoding of one IMA ADPCM input stream into the chosen audio encoder:
// decode, convert the samples to what the encoder takes (libswresample),
// re-frame them to its frame size (AVAudioFifo), encode, and flush it all at
// the end so no sound is left inside.
//
// The packets come out stamped by samples: the first at the time of the
// first decoded block, each next one where the samples before it end, in
// the encoder's time base (1/sample rate). Where the recorded times of the
// blocks leave a gap or drift from the sample count, libswresample fills
// with silence or stretches slightly, so the sound stays in step with the
// pictures over a whole recording.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

class AudioReencoder {
  public:
    AudioReencoder() = default;
    AudioReencoder(const AudioReencoder&) = delete;
    AudioReencoder& operator=(const AudioReencoder&) = delete;
    ~AudioReencoder();

    // Opens a decoder for `input` and the encoder `encoderName` for `output`
    // (of `muxer`), and fills the output stream's parameters. Returns 0, or a
    // negative code with the reason in `error`.
    int Open(const AVStream* input, const char* encoderName, const AVOutputFormat* muxer, AVStream* output,
             wxString* error);

    // Decodes one input packet (times in the input stream's time base) and
    // appends every packet the encoder gives back to `out`. Returns 0 or the
    // negative code of a failed encode (a decode failure only loses that
    // block, as a player would).
    int Encode(const AVPacket* packet, std::vector<AVPacket*>& out);
    // The samples still held by the resampler, the FIFO and the encoder.
    int Flush(std::vector<AVPacket*>& out);

    const AVCodecContext* encoder() const { return m_encoder; }
    // Samples given to the encoder so far.
    int64_t samplesEncoded() const { return m_samplesIn; }

  private:
    int Convert(const AVFrame* frame);
    int EncodeFromFifo(bool final, std::vector<AVPacket*>& out);
    int SendFrame(AVFrame* frame, std::vector<AVPacket*>& out);
    int StartResampler(const AVFrame* frame);

    AVCodecContext* m_decoder = nullptr;
    AVCodecContext* m_encoder = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_decoded = nullptr;
    AVRational m_inputTimeBase{1, 1};
    int m_frameSize = 0;       // samples per encoder frame
    int64_t m_base = -1;       // time of the first sample, in 1/sample rate; -1 before the first block
    int64_t m_samplesIn = 0;   // samples sent to the encoder
    int64_t m_samplesOut = 0;  // samples in the packets it gave back
};
