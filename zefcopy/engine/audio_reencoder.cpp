/*
 * Turns compressed audio packets of one stream into packets of another codec. Open comes first,
 * then Encode for each input packet, then Flush once at the end. Inside, a packet is decoded, its
 * samples are resampled to the encoder's format and queued in a FIFO, and the FIFO is cut into
 * frames of the size the encoder wants. Time is kept by counting samples from m_base, the first
 * packet's time, which is negative until that packet arrives. Finished packets are appended to the
 * caller's vector, and the caller has to free them.
 */
#include "audio_reencoder.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

wxString ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return wxString::FromUTF8(text);
}

// A codec without a format list states no limits, so the wanted format is kept. Otherwise it is
// kept only if listed, and the codec's first format replaces it if not.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec, AVSampleFormat wanted) {
    if (!codec->sample_fmts) return wanted;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == wanted) return wanted;
    return codec->sample_fmts[0];
}

// Picks the listed rate nearest to the wanted one; on a tie the earlier entry stays. Wanting 11000
// from a list of 8000 and 12000 gives 12000, which is 1000 away against 3000. The list ends with a
// zero.
int ChooseSampleRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates || wanted <= 0) return wanted > 0 ? wanted : 8000;
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted) return wanted;
        if (std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
    }
    return best;
}

// Prefers the input's own layout, then the first listed layout with as many channels, then the
// codec's first. An input that only gives a channel count gets the usual layout for that count,
// and a count of zero is taken as mono.
void ChooseLayout(const AVCodec* codec, const AVChannelLayout& input, AVChannelLayout* out) {
    int channels = input.nb_channels > 0 ? input.nb_channels : 1;
    AVChannelLayout wanted;
    if (input.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&wanted, &input);
    else
        av_channel_layout_default(&wanted, channels);
    if (codec->ch_layouts) {
        bool listed = false;
        // The compare call returns 0 for equal layouts, hence the negation.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
            if (!av_channel_layout_compare(l, &wanted)) listed = true;
        if (!listed) {
            av_channel_layout_uninit(&wanted);
            av_channel_layout_copy(&wanted, &codec->ch_layouts[0]);
            for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
                if (l->nb_channels == channels) {
                    av_channel_layout_uninit(&wanted);
                    av_channel_layout_copy(&wanted, l);
                    break;
                }
        }
    }
    av_channel_layout_copy(out, &wanted);
    av_channel_layout_uninit(&wanted);
}

// Samples per packet for an encoder that takes any number (PCM).
constexpr int kVariableFrameSamples = 2048;

}  // namespace

// The FFmpeg free functions accept null contexts and frames, so an object whose Open stopped
// halfway can be destroyed too.
AudioReencoder::~AudioReencoder() {
    avcodec_free_context(&m_decoder);
    avcodec_free_context(&m_encoder);
    swr_free(&m_resampler);
    if (m_fifo) av_audio_fifo_free(m_fifo);
    av_frame_free(&m_decoded);
}

// Returns 0 or a negative FFmpeg code. The error text is filled in when a codec is missing or does
// not open; the other failures return only the code. What was allocated before a failure stays in
// the members for the destructor.
int AudioReencoder::Open(const AVStream* input, const char* encoderName, const AVOutputFormat* muxer,
                         AVStream* output, wxString* error) {
    const AVCodec* decoder = avcodec_find_decoder(input->codecpar->codec_id);
    if (!decoder) {
        *error = wxString::Format("no decoder for %s", avcodec_get_name(input->codecpar->codec_id));
        return AVERROR_DECODER_NOT_FOUND;
    }
    m_decoder = avcodec_alloc_context3(decoder);
    if (!m_decoder) return AVERROR(ENOMEM);
    int code = avcodec_parameters_to_context(m_decoder, input->codecpar);
    // Tells the decoder which unit the packet times are in.
    m_decoder->pkt_timebase = input->time_base;
    if (code >= 0) code = avcodec_open2(m_decoder, decoder, nullptr);
    if (code < 0) {
        *error = wxString::Format("cannot open the %s decoder: %s", decoder->name, ErrorText(code));
        return code;
    }
    m_inputTimeBase = input->time_base;

    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) {
        *error = wxString::Format("audio encoder %s is not available", encoderName);
        return AVERROR_ENCODER_NOT_FOUND;
    }
    m_encoder = avcodec_alloc_context3(codec);
    if (!m_encoder) return AVERROR(ENOMEM);
    // The encoder's own sample format, rate and frame size: the decoder's
    // planar 16-bit blocks of 505 samples fit none of the three encoders.
    m_encoder->bit_rate = 64000;
    int rate = input->codecpar->sample_rate;
    // MP4 takes MP3 only at the MPEG-1 and MPEG-2 rates (16 kHz and up);
    // a recorder's 8 kHz is resampled to 16 kHz for it.
    if (muxer && codec->id == AV_CODEC_ID_MP3 && std::strstr(muxer->name, "mp4") && rate < 16000) rate = 16000;
    m_encoder->sample_rate = ChooseSampleRate(codec, rate);
    // The decoder was opened first because its sample format may not be known earlier.
    m_encoder->sample_fmt = ChooseSampleFormat(codec, m_decoder->sample_fmt);
    ChooseLayout(codec, input->codecpar->ch_layout, &m_encoder->ch_layout);
    m_encoder->block_align = 0;
    // One tick is one sample, so sample counts serve directly as timestamps.
    m_encoder->time_base = AVRational{1, m_encoder->sample_rate};
    // Such containers keep the codec's setup data in their header and not in the packets. The
    // encoder has to know this before it is opened.
    if (muxer && (muxer->flags & AVFMT_GLOBALHEADER)) m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    code = avcodec_open2(m_encoder, codec, nullptr);
    if (code < 0) {
        *error = wxString::Format("cannot open audio encoder %s: %s", encoderName, ErrorText(code));
        return code;
    }
    m_frameSize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_encoder->frame_size <= 0
                      ? kVariableFrameSamples
                      : m_encoder->frame_size;
    // The size is only a start, as the FIFO grows when more is written to it.
    m_fifo = av_audio_fifo_alloc(m_encoder->sample_fmt, m_encoder->ch_layout.nb_channels, m_frameSize);
    m_decoded = av_frame_alloc();
    if (!m_fifo || !m_decoded) return AVERROR(ENOMEM);

    // Has to follow the opening of the encoder, which fills in details such as the setup data
    // copied here.
    code = avcodec_parameters_from_context(output->codecpar, m_encoder);
    if (code < 0) return code;
    // A proposal to the muxer, which may choose another time base when it writes the header;
    // packets from this class stay in the encoder's.
    output->time_base = m_encoder->time_base;
    return 0;
}

// Waits for the first decoded frame, since that shows the real layout, format and rate. The 1%
// limit is in samples per second: 80 for input at 8000 Hz. Options take effect at swr_init, so
// they are set before it.
int AudioReencoder::StartResampler(const AVFrame* frame) {
    int code = swr_alloc_set_opts2(&m_resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, m_encoder->sample_rate,
                                   const_cast<AVChannelLayout*>(&frame->ch_layout), static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                   nullptr);
    if (code < 0) return code;
    // Follow the recorded times of the blocks: stretch by up to 1% where
    // the sample count drifts from them, fill a gap of more than 0.1 s with
    // silence, and drop sound that overlaps what was already written.
    av_opt_set_double(m_resampler, "async", frame->sample_rate / 100.0, 0);
    // The resampler counts this in output samples, the same unit as m_base, so its output is made
    // to begin at that time.
    av_opt_set_int(m_resampler, "first_pts", m_base, 0);
    return swr_init(m_resampler);
}

// Resamples one frame into the FIFO. A null frame drains what the resampler still holds, and is
// allowed only once a resampler exists.
int AudioReencoder::Convert(const AVFrame* frame) {
    if (!m_resampler) {
        int code = StartResampler(frame);
        if (code < 0) return code;
    }
    if (frame && frame->pts != AV_NOPTS_VALUE) {
        // swr_next_pts counts in 1/(input rate x output rate).
        int64_t unit = static_cast<int64_t>(frame->sample_rate) * m_encoder->sample_rate;
        // From 8000 Hz to 16000 Hz the unit is 128000000 per second, so a time of 500 in
        // milliseconds becomes 64000000, half a second. This comes before the conversion because
        // it decides whether silence is added or samples dropped. A frame without a time simply
        // continues the count.
        swr_next_pts(m_resampler, av_rescale(frame->pts, m_inputTimeBase.num * unit, m_inputTimeBase.den));
    }
    int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound that includes samples held back from earlier calls, so it can be above zero
    // even when draining.
    int room = swr_get_out_samples(m_resampler, inSamples);
    if (room <= 0) return 0;
    uint8_t** converted = nullptr;
    int code = av_samples_alloc_array_and_samples(&converted, nullptr, m_encoder->ch_layout.nb_channels, room,
                                                  m_encoder->sample_fmt, 0);
    if (code < 0) return code;
    int got = swr_convert(m_resampler, converted, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                          inSamples);
    if (got > 0) code = av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), got);
    // All channels share one block, held by the first pointer; the pointer array is a second
    // allocation.
    av_freep(&converted[0]);
    av_freep(&converted);
    return got < 0 ? got : code < 0 ? code : 0;
}

// Gives the encoder one frame and collects every packet it has ready. A null frame tells it that
// no more will come, which releases the packets it held back. Needing more input and reaching the
// end are both normal ways out of the loop.
int AudioReencoder::SendFrame(AVFrame* frame, std::vector<AVPacket*>& out) {
    int code = avcodec_send_frame(m_encoder, frame);
    if (code < 0) return code;
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) return AVERROR(ENOMEM);
        code = avcodec_receive_packet(m_encoder, packet);
        if (code < 0) {
            av_packet_free(&packet);
            return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? 0 : code;
        }
        // Stamped by the samples before it, so the first packet starts at
        // the first block's time and no packet overlaps the one before.
        int64_t duration = packet->duration > 0 ? packet->duration : m_frameSize;
        // With m_base at 16000 and packets of 1024 samples, the times are 16000, 17024, 18048.
        // Both stamps are equal because audio packets are not reordered.
        packet->pts = packet->dts = m_base + m_samplesOut;
        packet->duration = duration;
        m_samplesOut += duration;
        out.push_back(packet);
    }
}

// Encodes whole frames and leaves the remainder for the next call, unless this is the final one.
// With frames of 1024 and 2500 samples queued, two frames go out and 452 samples wait; the final
// call encodes those as well.
int AudioReencoder::EncodeFromFifo(bool final, std::vector<AVPacket*>& out) {
    const bool smallLast = (m_encoder->codec->capabilities &
                            (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) ||
                           m_encoder->frame_size <= 0;
    while (av_audio_fifo_size(m_fifo) >= m_frameSize || (final && av_audio_fifo_size(m_fifo) > 0)) {
        int available = av_audio_fifo_size(m_fifo);
        int take = available < m_frameSize ? available : m_frameSize;
        AVFrame* frame = av_frame_alloc();
        if (!frame) return AVERROR(ENOMEM);
        // An encoder of fixed frames gets its last one padded with silence.
        frame->nb_samples = take < m_frameSize && !smallLast ? m_frameSize : take;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        int code = av_frame_get_buffer(frame, 0);
        if (code >= 0) {
            // Silence goes in before the samples are read, so whatever a short last read does not
            // cover stays silent.
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, frame->ch_layout.nb_channels,
                                   static_cast<AVSampleFormat>(frame->format));
            code = av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->extended_data), take);
        }
        if (code >= 0) {
            frame->pts = m_base + m_samplesIn;
            // Counts padding too, so it follows what the encoder was given and not what came from
            // the FIFO.
            m_samplesIn += frame->nb_samples;
            code = SendFrame(frame, out);
        }
        av_frame_free(&frame);
        if (code < 0) return code;
    }
    return 0;
}

// Feeds one packet through the chain. The output may gain no packets or several, because decoder,
// resampler and FIFO each hold samples back.
int AudioReencoder::Encode(const AVPacket* packet, std::vector<AVPacket*>& out) {
    if (m_base < 0) {
        // The first block's time in the encoder's time base; a block before
        // the output's start begins it at 0.
        int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // A first time of 2000 in milliseconds becomes 32000 at 16000 Hz. A packet without any
        // time starts the output at 0.
        m_base = start == AV_NOPTS_VALUE ? 0 : av_rescale_q(start, m_inputTimeBase, m_encoder->time_base);
        if (m_base < 0) m_base = 0;
    }
    // A packet the decoder refuses is left out and the conversion goes on. The loop below empties
    // the decoder each time, which leaves it ready for the next packet.
    if (avcodec_send_packet(m_decoder, packet) < 0) return 0;
    for (;;) {
        int code = avcodec_receive_frame(m_decoder, m_decoded);
        if (code < 0) break;
        code = Convert(m_decoded);
        av_frame_unref(m_decoded);
        if (code < 0) return code;
    }
    return EncodeFromFifo(false, out);
}

// Empties the stages in the order the sound passes them: decoder, resampler, FIFO, encoder.
// Another order would lose samples still on their way. The encoder takes no frames after this.
int AudioReencoder::Flush(std::vector<AVPacket*>& out) {
    if (m_base < 0) return 0;  // nothing was ever given to it
    avcodec_send_packet(m_decoder, nullptr);
    while (avcodec_receive_frame(m_decoder, m_decoded) >= 0) {
        int code = Convert(m_decoded);
        av_frame_unref(m_decoded);
        if (code < 0) return code;
    }
    // No resampler means that no frame was ever decoded, so there is no tail to fetch and no frame
    // to set one up from.
    if (m_resampler) {
        int code = Convert(nullptr);
        if (code < 0) return code;
    }
    int code = EncodeFromFifo(true, out);
    if (code < 0) return code;
    return SendFrame(nullptr, out);
}
