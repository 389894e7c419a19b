// The libzef output: packets written as the records of a recording through
// the library's writer, one camera per video stream and one audio channel
// per IMA ADPCM stream.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format_guard.h"
#include "libzef.h"
#include "payload_facts.h"
#include "stream_params.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/time.h>
}

using namespace libzef;

namespace {

// Times before 2000 are not a recorder's clock: such an input counts its
// times from its own start.
constexpr int64_t kEarliestRealMs = 946684800000LL;
constexpr int kMaxChannel = 32;

struct MuxStream {
    enum Kind { JPEG, MPEG4, AUDIO } kind = JPEG;
    int number = 0;  // camera, or audio channel
    std::string title;
    int32_t utc_offset = 0;
    uint32_t audio_mode = 0x11;  // the WAVE format tag of IMA ADPCM
    int width = 0, height = 0;
    int block_align = 0, samples_per_block = 0, sample_rate = 0;
    std::vector<uint8_t> key_prefix;  // stream headers for key pictures that lack them
    int64_t last_ms = AV_NOPTS_VALUE;
};

struct MuxState {
    FrameInfo writer{};
    bool writing = false;
    std::string base;       // the recording's files are base.zef, base_001.zef, ...
    bool numbered = false;  // the file name has a number, by which readers find the later files
    std::vector<MuxStream> streams;
    bool times_known = false;
    int64_t offset_ms = 0;  // added to every time
    std::vector<uint8_t> record;
};

struct ZefMuxContext {
    MuxState* state;
};

MuxState* state_of(AVFormatContext* s) { return static_cast<ZefMuxContext*>(s->priv_data)->state; }

int metadata_int(const AVStream* st, const char* key, int fallback) {
    const AVDictionaryEntry* e = av_dict_get(st->metadata, key, nullptr, 0);
    if (!e || !*e->value) return fallback;
    char* end = nullptr;
    long v = std::strtol(e->value, &end, 10);
    return *end ? fallback : static_cast<int>(v);
}

std::string base_of(const char* url) {
    std::string base = url ? url : "";
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".zef") == 0) base.resize(base.size() - 4);
    return base;
}

bool name_has_digit(const std::string& base) {
    size_t slash = base.find_last_of('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < base.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(base[i]))) return true;
    return false;
}

std::string file_of(const std::string& base, int n) {
    if (n == 0) return base + ".zef";
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%03d.zef", n);
    return base + suffix;
}

int refuse(AVFormatContext* s, int index, const char* why) {
    av_log(s, AV_LOG_ERROR, "libzef: stream %d (%s) cannot be stored in a recording: %s\n", index,
           avcodec_get_name(s->streams[index]->codecpar->codec_id), why);
    return AVERROR(EINVAL);
}

// True when the ids of the video streams are camera numbers (a
// recording's own streams, MP4 track ids): each 1..32 and no two alike.
// Ids counted from 0 (AVI streams, the engine's output streams) are stream
// positions, and streams without a "camera" are then numbered in order.
bool video_ids_are_cameras(const AVFormatContext* s) {
    bool seen[kMaxChannel + 1] = {};
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        const AVStream* st = s->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (st->id < 1 || st->id > kMaxChannel || seen[st->id]) return false;
        seen[st->id] = true;
    }
    return true;
}

// Checks the codecs and gives every stream its camera or channel: the
// number the stream says it has ("camera" or "channel" metadata, then its
// id), when free, else the lowest free one, in stream order.
int describe_streams(AVFormatContext* s, MuxState* m) {
    bool used[2][kMaxChannel + 1] = {};
    const bool ids_are_cameras = video_ids_are_cameras(s);
    m->streams.resize(s->nb_streams);
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        const AVStream* st = s->streams[i];
        const AVCodecParameters* par = st->codecpar;
        MuxStream& ms = m->streams[i];
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_MJPEG) {
            ms.kind = MuxStream::JPEG;
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_MPEG4) {
            ms.kind = MuxStream::MPEG4;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_ADPCM_IMA_WAV) {
            ms.kind = MuxStream::AUDIO;
            if (par->ch_layout.nb_channels != 1) return refuse(s, static_cast<int>(i), "an audio channel of a recording is mono");
            if (par->block_align <= 4 || par->sample_rate <= 0)
                return refuse(s, static_cast<int>(i), "the stream gives no IMA ADPCM block size or sample rate");
            ms.block_align = par->block_align;
            ms.samples_per_block = ima_samples_per_block(par->block_align);
            ms.sample_rate = par->sample_rate;
            ms.audio_mode = static_cast<uint32_t>(metadata_int(st, "audio_mode", 0x11));
        } else {
            return refuse(s, static_cast<int>(i),
                          "a recording holds JPEG (mjpeg) and MPEG-4 (mpeg4) video and IMA ADPCM (adpcm_ima_wav) audio");
        }
        ms.width = par->width;
        ms.height = par->height;
        const bool audio = ms.kind == MuxStream::AUDIO;
        const int candidates[] = {metadata_int(st, audio ? "channel" : "camera", 0),
                                  audio ? (st->id % 256 == 0 ? st->id / 256 : 0) : ids_are_cameras ? st->id : 0};
        for (int n : candidates)
            if (ms.number == 0 && n >= 1 && n <= kMaxChannel && !used[audio][n]) used[audio][ms.number = n] = true;
    }
    for (MuxStream& ms : m->streams) {
        const bool audio = ms.kind == MuxStream::AUDIO;
        for (int n = 1; ms.number == 0 && n <= kMaxChannel; ++n)
            if (!used[audio][n]) used[audio][ms.number = n] = true;
        if (ms.number == 0) return AVERROR(EINVAL);
    }
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        AVStream* st = s->streams[i];
        MuxStream& ms = m->streams[i];
        const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0);
        ms.title = title && *title->value ? title->value : "Camera " + std::to_string(ms.number);
        ms.utc_offset = metadata_int(st, "utc_offset", 0);
        const AVCodecParameters* par = st->codecpar;
        // Key pictures of an MPEG-4 stream with its headers in extradata
        // (as MP4 files keep them) get those headers, unless they are the
        // start of sequence every reader of a recording adds anyway.
        if (ms.kind == MuxStream::MPEG4 && par->extradata_size > 0) {
            std::vector<uint8_t> extradata(par->extradata, par->extradata + par->extradata_size);
            if (extradata != mpeg4_start_of_sequence(par->width, par->height)) ms.key_prefix = extradata;
        }
        st->time_base = AVRational{1, 1000};
    }
    return 0;
}

// Finishes the last file of the recording; false, with the reason logged,
// when it or the numbering of the run could not be done.
bool close_writer(AVFormatContext* s, MuxState* m) {
    if (!m->writing) return true;
    const bool finished = zefReader_closeWritePartition(&m->writer) == 1;
    zefReader_closeZefFile(&m->writer);
    m->writing = false;
    if (!finished)
        av_log(s, AV_LOG_ERROR,
               "libzef: the last file of %s could not be finished (its index was not written whole); it lists only "
               "the records it holds\n",
               m->base.c_str());
    struct stat st;
    if (m->numbered || ::stat(file_of(m->base, 1).c_str(), &st) != 0) return finished;
    // Readers find the files after the first through the number in its
    // name: a run written under a name without one is numbered afterwards.
    const std::string numbered = m->base + "_000";
    for (int n = 0;; ++n) {
        std::string from = file_of(m->base, n);
        if (::stat(from.c_str(), &st) != 0) break;
        std::string to = file_of(numbered, n);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            av_log(s, AV_LOG_ERROR, "libzef: cannot rename %s to %s: %s\n", from.c_str(), to.c_str(),
                   std::strerror(errno));
            return false;
        }
        if (n == 0) av_log(s, AV_LOG_WARNING, "libzef: the recording spans several files and is kept as %s\n", to.c_str());
    }
    return finished;
}

int zef_write_header(AVFormatContext* s) {
    auto* ctx = static_cast<ZefMuxContext*>(s->priv_data);
    ctx->state = new (std::nothrow) MuxState;
    if (!ctx->state) return AVERROR(ENOMEM);
    MuxState* m = ctx->state;
    if (int r = describe_streams(s, m); r < 0) return r;
    m->base = base_of(s->url);
    m->numbered = name_has_digit(m->base);
    if (m->base.empty() || zefReader_initWritePartition(&m->writer, m->base.c_str(), 0) != 1) {
        av_log(s, AV_LOG_ERROR, "libzef: cannot create the recording %s.zef\n", m->base.c_str());
        zefReader_closeZefFile(&m->writer);
        return AVERROR(EIO);
    }
    m->writing = true;
    return 0;
}

// The recording's time of a packet, in ms since 1970.
int64_t record_time(AVFormatContext* s, MuxState* m, const AVStream* st, MuxStream& ms, const AVPacket* pkt) {
    int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) ts = av_rescale_q(ts, st->time_base, AVRational{1, 1000});
    if (!m->times_known) {
        m->times_known = true;
        if (ts != AV_NOPTS_VALUE && ts < kEarliestRealMs) {
            // Relative times start at the input's creation time, else now.
            int64_t start_us = 0;
            const AVDictionaryEntry* created = av_dict_get(s->metadata, "creation_time", nullptr, 0);
            if (!created || av_parse_time(&start_us, created->value, 0) < 0 || start_us / 1000 < kEarliestRealMs)
                start_us = av_gettime();
            m->offset_ms = start_us / 1000;
        }
    }
    if (ts == AV_NOPTS_VALUE) return ms.last_ms != AV_NOPTS_VALUE ? ms.last_ms : m->offset_ms;
    return ts + m->offset_ms;
}

int write_record(AVFormatContext* s, MuxState* m, bool audio) {
    m->writer.buffer = m->record.data();
    m->writer.buffer_size = static_cast<int32_t>(m->record.size());
    m->writer.frame_flags = audio ? 0x2 : 0;
    if (zefReader_writePartition(&m->writer) > 0) return 0;
    av_log(s, AV_LOG_ERROR, "libzef: a record could not be written to %s\n", m->base.c_str());
    return AVERROR(EIO);
}

int write_picture(AVFormatContext* s, MuxState* m, MuxStream& ms, const uint8_t* p, int n, int64_t time_ms,
                  bool key_flag) {
    int vid_format;
    int width = ms.width, height = ms.height;
    std::vector<uint8_t> prefix;
    if (ms.kind == MuxStream::JPEG) {
        JpegFrame sof;
        bool known = jpeg_frame_of(p, static_cast<size_t>(n), &sof);
        if (known) width = sof.width, height = sof.height;
        vid_format = known && sof.h_sampling == 2 && sof.v_sampling == 2 ? 1 : 0;
    } else {
        // Copied packets may come without flags: the picture's own coding
        // type tells a key picture.
        int type = mpeg4_picture_type(p, static_cast<size_t>(n));
        bool key = type >= 0 ? type == 0 : key_flag;
        vid_format = key ? 3 : 2;
        if (key && !mpeg4_starts_sequence(p, static_cast<size_t>(n))) prefix = ms.key_prefix;
    }
    const int size = static_cast<int>(prefix.size()) + n;
    PicHeader* pic = zefReader_generatePicHeader(ms.number, vid_format, size, time_ms, ms.title.c_str(), width, height,
                                                 ms.utc_offset);
    if (!pic) return AVERROR(ENOMEM);
    m->record.resize(sizeof(PicHeader) + static_cast<size_t>(size));
    std::memcpy(m->record.data(), pic, sizeof(PicHeader));
    zefReader_freePicHeader(pic);
    if (!prefix.empty()) std::memcpy(m->record.data() + sizeof(PicHeader), prefix.data(), prefix.size());
    std::memcpy(m->record.data() + sizeof(PicHeader) + prefix.size(), p, static_cast<size_t>(n));
    return write_record(s, m, false);
}

// A packet of several IMA ADPCM blocks becomes one record per block, each
// at the time of its first sample.
int write_audio(AVFormatContext* s, MuxState* m, MuxStream& ms, const uint8_t* p, int n, int64_t time_ms) {
    const int block = n > ms.block_align && n % ms.block_align == 0 ? ms.block_align : n;
    for (int k = 0; k * block < n; ++k) {
        const int64_t t = time_ms + (int64_t{k} * ms.samples_per_block * 1000 + ms.sample_rate / 2) / ms.sample_rate;
        AudHeader h{};
        h.version = ZEF_AUD_VERSION;
        h.mode = ms.audio_mode;
        h.channel = ms.number;
        h.size = block;
        h.session_time = static_cast<uint32_t>(t / 1000);
        h.milliseconds = static_cast<uint32_t>(t % 1000);
        m->record.resize(sizeof h + static_cast<size_t>(block));
        std::memcpy(m->record.data(), &h, sizeof h);
        std::memcpy(m->record.data() + sizeof h, p + static_cast<size_t>(k) * block, static_cast<size_t>(block));
        if (int r = write_record(s, m, true); r < 0) return r;
    }
    return 0;
}

int zef_write_packet(AVFormatContext* s, AVPacket* pkt) {
    MuxState* m = state_of(s);
    if (!m || !m->writing || pkt->stream_index < 0 || pkt->stream_index >= static_cast<int>(m->streams.size()))
        return AVERROR(EINVAL);
    if (pkt->size <= 0) return 0;
    MuxStream& ms = m->streams[static_cast<size_t>(pkt->stream_index)];
    const int64_t t = record_time(s, m, s->streams[pkt->stream_index], ms, pkt);
    if (t < 0 || t / 1000 > UINT32_MAX) {
        av_log(s, AV_LOG_ERROR, "libzef: packet time %lld ms is outside a recording's clock\n", static_cast<long long>(t));
        return AVERROR(EINVAL);
    }
    ms.last_ms = t;
    if (ms.kind == MuxStream::AUDIO) return write_audio(s, m, ms, pkt->data, pkt->size, t);
    return write_picture(s, m, ms, pkt->data, pkt->size, t, (pkt->flags & AV_PKT_FLAG_KEY) != 0);
}

int zef_write_trailer(AVFormatContext* s) {
    MuxState* m = state_of(s);
    return !m || close_writer(s, m) ? 0 : AVERROR(EIO);
}

// Also after a failed header or without a trailer: the files written are
// finished to their used size, and nothing is left open.
void zef_deinit(AVFormatContext* s) {
    auto* ctx = static_cast<ZefMuxContext*>(s->priv_data);
    if (!ctx || !ctx->state) return;
    close_writer(s, ctx->state);  // a failure is logged; nothing is left to tell it to
    delete ctx->state;
    ctx->state = nullptr;
}

int zef_query_codec(AVCodecID id, int) {
    return id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_ADPCM_IMA_WAV;
}

}  // namespace

extern const AVOutputFormat libzef_muxer = {
    .name = "libzef",
    .long_name = "ZEF recording",
    .extensions = "zef",
    .audio_codec = AV_CODEC_ID_ADPCM_IMA_WAV,
    .video_codec = AV_CODEC_ID_MJPEG,
    .subtitle_codec = AV_CODEC_ID_NONE,
    .flags = AVFMT_NOFILE | AVFMT_TS_NONSTRICT | AVFMT_VARIABLE_FPS,
    .priv_data_size = sizeof(ZefMuxContext),
    .write_header = zef_write_header,
    .write_packet = zef_write_packet,
    .write_trailer = zef_write_trailer,
    .query_codec = zef_query_codec,
    .deinit = zef_deinit,
};
