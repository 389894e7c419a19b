// The packet written for each packet read: a copy with rescaled times, or
// for IMA ADPCM the re-encoded audio.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio_reencoder.h"
#include "ff_text.h"
#include "packet_times.h"
#include "remux_thread.h"
#include "stream_event.h"

namespace {

// A packet of its own holding the input's payload and nothing else (no side
// data, times or flags). A counted payload is shared, not copied: it stays
// valid for as long as the output packet holds it, whatever becomes of the
// input packet, and copying every picture again costs a tenth of a stream
// copy's time.
AVPacket* NewPayload(const AVPacket* input) {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return nullptr;
    if (input->buf && input->size > 0) {
        packet->buf = av_buffer_ref(input->buf);
        if (!packet->buf) av_packet_free(&packet);
        else {
            packet->data = input->data;
            packet->size = input->size;
        }
        return packet;
    }
    if (av_new_packet(packet, input->size) < 0) {
        av_packet_free(&packet);
        return nullptr;
    }
    if (input->size > 0) memcpy(packet->data, input->data, input->size);
    return packet;
}

}  // namespace

void RemuxThread::BuildOutputPacket(AVPacket* input, std::vector<AVPacket*>& output, int outIndex, int64_t lastDts) {
    CheckSideData(input);
    AVStream* in = m_input->streams[input->stream_index];
    AVStream* out = m_output->streams[outIndex];
    AudioReencoder* reencoder =
        static_cast<size_t>(outIndex) < m_reencoders.size() ? m_reencoders[outIndex].get() : nullptr;
    if (reencoder) {
        std::vector<AVPacket*> encoded;
        int code = reencoder->Encode(input, encoded);
        if (code < 0) {
            char text[256] = {0};
            av_strerror(code, text, sizeof text);
            PostText(m_owner, CtrlEvent::EVT_LOG_ERROR, FromFFmpegUtf8(text));
        }
        for (AVPacket* packet : encoded) {
            // The encoder counts in samples; the muxer may have chosen
            // another time base for the stream at the header.
            av_packet_rescale_ts(packet, reencoder->encoder()->time_base, out->time_base);
            if (packet->dts <= lastDts) packet->dts = lastDts + 1;
            if (packet->pts < packet->dts) packet->pts = packet->dts;
            lastDts = packet->dts;
            packet->stream_index = outIndex;
            output.push_back(packet);
        }
        return;
    }
    AVPacket* packet = NewPayload(input);
    if (!packet) {
        PostText(m_owner, CtrlEvent::EVT_LOG_ERROR, "Out of memory for a packet\n");
        return;
    }
    PacketTimes times = CopiedPacketTimes({input->pts, input->dts, input->duration}, in->time_base, out->time_base,
                                          m_fpsOverride, lastDts);
    packet->pts = times.pts;
    packet->dts = times.dts;
    packet->duration = times.duration;
    // Key pictures stay marked, so the muxer lists them and players can
    // seek in the file.
    packet->flags = input->flags & AV_PKT_FLAG_KEY;
    packet->stream_index = outIndex;
    output.push_back(packet);
}
