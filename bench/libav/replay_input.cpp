// The replaying input: three callbacks over a script, no file.
#include "replay_input.h"

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

// Presents a script of packet times and flags to libavformat as if it were a demuxed file.
// open_replay_input leaves the script and the fill-in choice in two globals; avformat_open_input
// then calls read_header, which copies the script pointer into the private context, and
// read_packet works from that context alone. Because of the globals, inputs must be opened one
// after another, not from two threads at once.
struct ReplayContext {
    const ReplayScript* script;
    AVBufferRef* payload;
    size_t next;
};

// The script of the input being opened: read_header takes it from here.
const ReplayScript* g_opening = nullptr;
bool g_fill_in = true;

int replay_read_header(AVFormatContext* s) {
    auto* ctx = static_cast<ReplayContext*>(s->priv_data);
    ctx->script = g_opening;
    ctx->next = 0;
    // The padding is what libavcodec requires after packet data, since its readers may run past
    // the end; pkt->size leaves it out.
    ctx->payload = av_buffer_allocz(static_cast<size_t>(ctx->script->payload_size) + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!ctx->payload) return AVERROR(ENOMEM);
    for (size_t i = 0; i < ctx->script->streams.size(); ++i) {
        AVStream* st = avformat_new_stream(s, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, ctx->script->streams[i]) < 0) return AVERROR(ENOMEM);
        st->time_base = AVRational{1, 1000};
        // At 64 bits libavformat applies no timestamp wrap correction, which a smaller width would
        // bring in.
        st->pts_wrap_bits = 64;
        st->avg_frame_rate = ctx->script->frame_rates[i];
    }
    if (!g_fill_in) s->flags |= AVFMT_FLAG_NOFILLIN;
    return 0;
}

int replay_read_packet(AVFormatContext* s, AVPacket* pkt) {
    auto* ctx = static_cast<ReplayContext*>(s->priv_data);
    if (ctx->next >= ctx->script->packets.size()) return AVERROR_EOF;
    const ReplayedPacket& p = ctx->script->packets[ctx->next++];
    // Each packet holds its own reference, so unreferencing one does not free the payload while
    // the context has it, and a packet kept past close stays valid.
    pkt->buf = av_buffer_ref(ctx->payload);
    if (!pkt->buf) return AVERROR(ENOMEM);
    pkt->data = ctx->payload->data;
    pkt->size = ctx->script->payload_size;
    pkt->stream_index = p.stream_index;
    pkt->pts = pkt->dts = p.pts;
    pkt->duration = p.duration;
    pkt->flags = p.flags;
    pkt->pos = -1;
    return 0;
}

int replay_read_close(AVFormatContext* s) {
    av_buffer_unref(&static_cast<ReplayContext*>(s->priv_data)->payload);
    return 0;
}

const AVInputFormat replay_format = {
    .name = "replay",
    .long_name = "recorded packets replayed",
    .flags = AVFMT_NOFILE | AVFMT_NOGENSEARCH | AVFMT_NOBINSEARCH | AVFMT_NO_BYTE_SEEK,
    .priv_data_size = sizeof(ReplayContext),
    .read_header = replay_read_header,
    .read_packet = replay_read_packet,
    .read_close = replay_read_close,
};

}  // namespace

ReplayScript::~ReplayScript() {
    for (AVCodecParameters*& par : streams) avcodec_parameters_free(&par);
}

AVFormatContext* open_replay_input(const ReplayScript& script, bool fill_in) {
    g_opening = &script;
    g_fill_in = fill_in;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "max_delay", "0", 0);
    av_dict_set(&options, "correct_ts_overflow", "0", 0);
    AVFormatContext* s = nullptr;
    int r = avformat_open_input(&s, "replay", &replay_format, &options);
    av_dict_free(&options);
    g_opening = nullptr;
    if (r < 0) return nullptr;
    s->max_analyze_duration = 500000;
    s->probesize = 32768;
    // On failure avformat_close_input also sets s to null, so the caller gets nullptr.
    if (avformat_find_stream_info(s, nullptr) < 0) avformat_close_input(&s);
    return s;
}
