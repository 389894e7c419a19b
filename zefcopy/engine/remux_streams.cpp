// The output context and its streams: what each copied or re-encoded
// stream takes from its input stream.
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "audio_reencoder.h"
#include "remux_thread.h"
#include "stream_event.h"
#include "time_bases.h"

namespace {

// How long the muxer may hold packets back to interleave them.
constexpr int kOutputMaxDelayMicroseconds = 700000;

// The input's frame interval: what older FFmpeg called the codec time base
// of a stream, now kept as the stream's frame rate. {0, 1} when unknown.
AVRational FrameInterval(const AVStream* stream) {
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) return av_inv_q(stream->avg_frame_rate);
    if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) return av_inv_q(stream->r_frame_rate);
    return AVRational{0, 1};
}

}  // namespace

int RemuxThread::SetupAudioEncoder(unsigned int input, AVStream* output) {
    auto reencoder = std::make_unique<AudioReencoder>();
    wxString error;
    int code = reencoder->Open(m_input->streams[input], m_audioEncoder.utf8_str(), m_output->oformat, output, &error);
    if (code < 0) {
        // Told by Remux once it has removed what it made.
        m_setupError = error.empty() ? wxString("cannot set up the encoder") : error;
        return code;
    }
    if (m_reencoders.size() <= static_cast<size_t>(output->index)) m_reencoders.resize(output->index + 1);
    m_reencoders[output->index] = std::move(reencoder);
    return 0;
}

void RemuxThread::CopyCodecParameters(const AVCodecParameters* in, AVCodecParameters* out) {
    out->bits_per_raw_sample = in->bits_per_raw_sample;
    out->chroma_location = in->chroma_location;
    out->codec_id = in->codec_id;
    out->codec_type = in->codec_type;
    // The input's tag only where the output container knows it for this
    // codec (an AVI's "MJPG" means nothing to MP4); otherwise the muxer
    // picks its own.
    out->codec_tag = 0;
    if (in->codec_tag && m_output && m_output->oformat) {
        const AVOutputFormat* muxer = m_output->oformat;
        unsigned int tag = 0;
        if (!muxer->codec_tag || av_codec_get_id(muxer->codec_tag, in->codec_tag) == in->codec_id ||
            !av_codec_get_tag2(muxer->codec_tag, in->codec_id, &tag))
            out->codec_tag = in->codec_tag;
    }
    out->bit_rate = in->bit_rate;
    av_freep(&out->extradata);
    out->extradata_size = 0;
    if (in->extradata_size > 0) {
        out->extradata = static_cast<uint8_t*>(av_mallocz(in->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (out->extradata) {
            memcpy(out->extradata, in->extradata, in->extradata_size);
            out->extradata_size = in->extradata_size;
        }
    }
    switch (in->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            out->format = in->format;
            out->width = in->width;
            out->height = in->height;
            out->video_delay = in->video_delay;
            break;
        case AVMEDIA_TYPE_AUDIO:
            av_channel_layout_uninit(&out->ch_layout);
            av_channel_layout_copy(&out->ch_layout, &in->ch_layout);
            out->sample_rate = in->sample_rate;
            out->frame_size = in->frame_size;
            out->block_align = in->block_align;
            if ((out->block_align == 1 && out->codec_id == AV_CODEC_ID_MP3) || out->codec_id == AV_CODEC_ID_AC3)
                out->block_align = 0;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            out->width = in->width;
            out->height = in->height;
            break;
        default:
            break;
    }
}

void RemuxThread::SetupOutputStream(AVStream* in, AVStream* out, bool first, AVFormatContext* context) {
    out->disposition = in->disposition;
    if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        OutputTimeBases bases = ChooseVideoTimeBases(m_fpsOverride, FrameInterval(in), 1, in->time_base);
        // The stream's time base is only a wish: a muxer with its own rules
        // (MP4) takes another at the header, and the packets are rescaled to
        // whatever it took.
        out->time_base = bases.stream.num ? bases.stream : bases.codec;
        if (!bases.stream.num && m_output && std::strcmp(m_output->oformat->name, "avi") == 0)
            out->time_base = AviVideoTimeBase(out->time_base);
        if (m_fpsOverride > 0) out->avg_frame_rate = out->r_frame_rate = av_inv_q(bases.stream);
        else {
            out->avg_frame_rate = in->avg_frame_rate;
            out->r_frame_rate = in->r_frame_rate;
        }
    } else if (in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
               !(static_cast<size_t>(out->index) < m_reencoders.size() && m_reencoders[out->index])) {
        // Copied audio is written in the input's time base; re-encoded
        // audio in its encoder's, set up already.
        out->time_base = in->time_base;
    }
    out->sample_aspect_ratio = in->sample_aspect_ratio;
    out->codecpar->sample_aspect_ratio = in->codecpar->sample_aspect_ratio;
    av_dict_copy(&out->metadata, in->metadata, 0);
    if (first) av_dict_copy(&context->metadata, in->metadata, 0);
}

void RemuxThread::SetupOutputContext(AVFormatContext* output) {
    output->max_delay = kOutputMaxDelayMicroseconds;
    output->flags |= AVFMT_FLAG_NONBLOCK;
    if (m_input) av_dict_copy(&output->metadata, m_input->metadata, 0);
}

void RemuxThread::CopyContextMetadata() {
    if (!m_input || !m_output) return;
    av_dict_copy(&m_output->metadata, m_input->metadata, AV_DICT_DONT_OVERWRITE);
    int selected = -1, count = 0;
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        if (IsSelected(i)) {
            selected = static_cast<int>(i);
            ++count;
        }
    if (count == 1) av_dict_copy(&m_output->metadata, m_input->streams[selected]->metadata, AV_DICT_DONT_OVERWRITE);
}

void RemuxThread::FreeOutput() {
    m_reencoders.clear();
    if (m_output) {
        if (m_output->pb && !(m_output->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_output->pb);
        avformat_free_context(m_output);
    }
    m_output = nullptr;
}
