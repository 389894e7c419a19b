// The libzef input: a recording's run of files read through the library's
// frame loader, one packet per picture or audio block.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "format_guard.h"
#include "frame_source.h"
#include "libzef.h"
#include "side_data.h"
#include "stream_params.h"
#include "stream_survey.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

using namespace libzef;

namespace {

// A copy of the run of files, handed out in side data and kept until close.
struct OwnedFileList {
    std::vector<std::string> names;
    std::vector<char*> pointers;
};

struct StreamSlot {
    StreamPlan plan;
    AVStream* st;  // null for pictures of a coding left out
    int duration_ms;
};

struct DemuxState {
    FrameSource src;
    std::vector<StreamSlot> slots;
    std::vector<std::unique_ptr<OwnedFileList>> lists;
    bool list_pending = true;  // the next packet carries the file list
    bool frame_waiting = false;  // a seek left its frame in the buffer
    bool delivered = false;      // a packet was returned
    int waiting_length = 0;
    int64_t end_ms = -1;
    std::deque<std::string> text_store;
    std::vector<LibzefText> texts;
    std::vector<std::string> alarm_of_camera = std::vector<std::string>(33);
};

struct ZefDemuxContext {
    DemuxState* state;
};

DemuxState* state_of(AVFormatContext* s) { return static_cast<ZefDemuxContext*>(s->priv_data)->state; }

int zef_probe(const AVProbeData* p) {
    if (p->buf && p->buf_size >= 4 && std::memcmp(p->buf, "ZEF\0", 4) == 0) return AVPROBE_SCORE_MAX;
    if (p->filename && av_match_ext(p->filename, "zef")) return AVPROBE_SCORE_EXTENSION;
    return 0;
}

void set_url(AVFormatContext* s, const std::string& path) {
    char* url = av_strdup(path.c_str());
    if (!url) return;
    av_free(s->url);
    s->url = url;
}

void keep_file_list(DemuxState* d) {
    auto list = std::make_unique<OwnedFileList>();
    list->names = d->src.files();
    for (std::string& name : list->names) list->pointers.push_back(name.data());
    list->pointers.push_back(nullptr);
    d->lists.push_back(std::move(list));
    d->list_pending = true;
}

int attach_file_list(DemuxState* d, AVPacket* pkt) {
    uint8_t* sd = zef_packet_new_side_data(pkt, LIBZEF_FILE_LIST_SIDE_DATA, LIBZEF_FILE_LIST_SIDE_DATA_SIZE);
    if (!sd) return AVERROR(ENOMEM);
    const OwnedFileList& list = *d->lists.back();
    int32_t count = static_cast<int32_t>(list.names.size());
    char* const* array = list.pointers.data();
    std::memcpy(sd, &count, sizeof count);
    std::memcpy(sd + 4, &array, sizeof array);
    d->list_pending = false;
    return 0;
}

void keep_text(DemuxState* d, int64_t time_ms, int camera, int kind, const char* text) {
    d->text_store.emplace_back(text);
    d->texts.push_back({time_ms, camera, kind, d->text_store.back().c_str()});
}

void note_alarm(DemuxState* d, const FrameFacts& f) {
    if (f.number < 1 || f.number > 32) return;
    // Compared in place: nearly every picture repeats its camera's alarm.
    const size_t length = strnlen(f.pic->alarm, sizeof f.pic->alarm);
    std::string& last = d->alarm_of_camera[f.number];
    if (last.size() == length && std::memcmp(last.data(), f.pic->alarm, length) == 0) return;
    last.assign(f.pic->alarm, length);
    keep_text(d, f.time_ms, f.number, LIBZEF_TEXT_ALARM, last.c_str());
}

// Keeps every stream's duration up to the latest time known.
void extend_durations(DemuxState* d, int64_t until_ms) {
    if (until_ms > d->end_ms) d->end_ms = until_ms;
    for (StreamSlot& slot : d->slots)
        if (slot.st && d->end_ms > slot.plan.first_ms &&
            (slot.st->duration == AV_NOPTS_VALUE || slot.st->duration < d->end_ms - slot.plan.first_ms))
            slot.st->duration = d->end_ms - slot.plan.first_ms;
}

void on_file_change(AVFormatContext* s, DemuxState* d) {
    set_url(s, d->src.current_path());
    int same = 0;
    int end = zefReader_getEndTime(&d->src.info(), &same);
    if (end > 0) extend_durations(d, int64_t{end} * 1000);
}

StreamSlot* add_slot(AVFormatContext* s, DemuxState* d, const StreamPlan& plan) {
    AVStream* st = nullptr;
    if (plan.codec_id != AV_CODEC_ID_NONE && !(st = create_stream(s, plan, d->end_ms))) return nullptr;
    d->slots.push_back({plan, st, packet_duration_ms(plan)});
    return &d->slots.back();
}

// The stream of a frame; a stream first met after opening is made then, its
// audio rate taken from another audio stream (it cannot be measured now).
StreamSlot* slot_of(AVFormatContext* s, DemuxState* d, const FrameFacts& f) {
    for (StreamSlot& slot : d->slots)
        if (frame_belongs_to(slot.plan, f)) return &slot;
    StreamPlan plan = plan_from_frame(f);
    if (plan.kind == StreamKind::AUDIO) {
        plan.sample_rate = 8000;
        for (const StreamSlot& slot : d->slots)
            if (slot.plan.kind == StreamKind::AUDIO) plan.sample_rate = slot.plan.sample_rate;
    }
    if (plan.codec_id == AV_CODEC_ID_NONE)
        av_log(s, AV_LOG_WARNING, "libzef: camera %d: pictures of video format %d are of no known coding and are left out\n",
               plan.number, plan.vid_format);
    else
        av_log(s, AV_LOG_WARNING, "libzef: %s %d first appears at %lld ms, after opening\n",
               plan.kind == StreamKind::AUDIO ? "audio channel" : "camera", plan.number,
               static_cast<long long>(f.time_ms));
    return add_slot(s, d, plan);
}

// The packet holds the buffer the frame was loaded into; the bytes behind
// the payload become the zero padding decoders expect.
int packet_of_frame(DemuxState* d, const FrameFacts& f, int length, AVPacket* pkt) {
    FrameInfo& info = d->src.info();
    const size_t end = static_cast<size_t>(f.payload - info.buffer) + static_cast<size_t>(length);
    if (end + AV_INPUT_BUFFER_PADDING_SIZE <= static_cast<size_t>(info.buffer_size)) {
        if (AVBufferRef* buf = d->src.share_buffer()) {
            std::memset(const_cast<uint8_t*>(f.payload) + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            pkt->buf = buf;
            pkt->data = const_cast<uint8_t*>(f.payload);
            pkt->size = length;
            return 0;
        }
    }
    int ret = av_new_packet(pkt, length);
    if (ret < 0) return ret;
    std::memcpy(pkt->data, f.payload, static_cast<size_t>(length));
    return 0;
}

bool is_key(const StreamSlot& slot, const FrameFacts& f) {
    switch (slot.plan.kind) {
        case StreamKind::JPEG:
        case StreamKind::AUDIO: return true;
        case StreamKind::MPEG4: return f.vid_format == 3 || f.vid_format == 5;
        case StreamKind::OTHER_VIDEO: return f.vid_format != 8;  // 7 and 8: key and predicted
    }
    return true;
}

int zef_read_close(AVFormatContext* s) {
    auto* ctx = static_cast<ZefDemuxContext*>(s->priv_data);
    delete ctx->state;
    ctx->state = nullptr;
    return 0;
}

int zef_read_header(AVFormatContext* s) {
    auto* ctx = static_cast<ZefDemuxContext*>(s->priv_data);
    ctx->state = new (std::nothrow) DemuxState;
    if (!ctx->state) return AVERROR(ENOMEM);
    DemuxState* d = ctx->state;
    if (!d->src.open(s->url)) {
        struct stat st;
        bool exists = stat(s->url, &st) == 0;
        av_log(s, AV_LOG_ERROR, "libzef: %s %s\n", s->url, exists ? "is not a readable recording" : "does not exist");
        zef_read_close(s);
        return exists ? AVERROR_INVALIDDATA : AVERROR(ENOENT);
    }
    Survey survey;
    survey_recording(s, d->src, &survey);
    d->end_ms = survey.end_ms;
    for (const StreamPlan& plan : survey.streams) {
        if (!add_slot(s, d, plan)) {
            zef_read_close(s);
            return AVERROR(ENOMEM);
        }
    }
    set_url(s, d->src.current_path());
    keep_file_list(d);
    // Every packet comes with its pts, dts, key flag and, where known, its
    // duration: libavformat's filling in of missing fields (a third of its
    // time per packet) would add nothing but a made-up 1 ms duration on
    // pictures. The caller's own flags are kept; they are ORed onto this.
    s->flags |= AVFMT_FLAG_NOFILLIN;
    return 0;
}

int zef_read_packet(AVFormatContext* s, AVPacket* pkt) {
    DemuxState* d = state_of(s);
    for (;;) {
        int length = 0;
        bool changed = false;
        FrameSource::Result r = FrameSource::FRAME;
        if (d->frame_waiting) {
            d->frame_waiting = false;
            length = d->waiting_length;
        } else {
            r = d->src.next(&length, &changed);
        }
        if (changed) on_file_change(s, d);
        if (d->src.refresh_file_list()) keep_file_list(d);
        if (r == FrameSource::END) return AVERROR_EOF;
        if (r == FrameSource::READ_ERROR) {
            av_log(s, AV_LOG_ERROR, "libzef: entry %d of %s cannot be read\n", d->src.info().position, s->url);
            return AVERROR(EIO);
        }
        if (r == FrameSource::SKIPPED) {
            av_log(s, AV_LOG_WARNING, "libzef: damaged record at entry %d of %s skipped\n", d->src.info().position,
                   s->url);
            continue;
        }
        FrameFacts f = facts_of_frame(d->src, length);
        if (f.kind == FrameFacts::TEXT) keep_text(d, f.time_ms, f.number, LIBZEF_TEXT_RECORD, f.text);
        if (f.kind != FrameFacts::PICTURE && f.kind != FrameFacts::AUDIO_BLOCK) continue;
        if (f.kind == FrameFacts::PICTURE) note_alarm(d, f);
        StreamSlot* slot = slot_of(s, d, f);
        if (!slot) return AVERROR(ENOMEM);
        if (!slot->st) continue;

        int ret = 0;
        if ((ret = packet_of_frame(d, f, length, pkt)) < 0) return ret;
        pkt->stream_index = slot->st->index;
        pkt->pts = pkt->dts = f.time_ms;
        pkt->duration = slot->duration_ms;
        pkt->pos = -1;
        if (is_key(*slot, f)) pkt->flags |= AV_PKT_FLAG_KEY;
        if (d->list_pending && (ret = attach_file_list(d, pkt)) < 0) {
            av_packet_unref(pkt);
            return ret;
        }
        if (f.time_ms + slot->duration_ms > d->end_ms) extend_durations(d, f.time_ms + slot->duration_ms);
        d->delivered = true;
        return 0;
    }
}

// Walks one frame at a time in the play direction of `control` until
// `wanted` holds for the frame in the buffer; false at the end.
template <typename Wanted>
bool walk_until(DemuxState* d, uint8_t control, int* length, bool* changed, Wanted wanted) {
    d->src.settings().control = control;
    bool found = false;
    for (;;) {
        FrameSource::Result r = d->src.next(length, changed);
        if (r == FrameSource::END) break;
        if (r == FrameSource::FRAME && wanted(facts_of_frame(d->src, *length))) {
            found = true;
            break;
        }
    }
    d->src.settings().control = ZEF_CONTROL_PLAY;
    return found;
}

// The first frame of the recording.
bool start_over(DemuxState* d, int* length, bool* changed) {
    if (!d->src.go_to(0, 0)) return false;
    *changed = true;
    return walk_until(d, ZEF_CONTROL_PLAY, length, changed, [](const FrameFacts&) { return true; });
}

// Puts the frame a seek to `ts` lands on in the buffer: backwards, the last
// frame not after ts (else the first frame); forwards, the first frame not
// before ts.
bool land_on_time(DemuxState* d, int64_t ts, bool backward, int* length, bool* changed) {
    if (!backward && d->end_ms >= 0 && ts > d->end_ms + 1000) return false;
    if (d->src.seek_time(ts, length, changed) != FrameSource::FRAME && !start_over(d, length, changed)) return false;
    int64_t t = d->src.frame_time_ms();
    if (backward && t > ts)
        return walk_until(d, ZEF_CONTROL_RWND, length, changed, [&](const FrameFacts& f) { return f.time_ms <= ts; }) ||
               start_over(d, length, changed);
    if (!backward && t < ts)
        return walk_until(d, ZEF_CONTROL_PLAY, length, changed, [&](const FrameFacts& f) { return f.time_ms >= ts; });
    return true;
}

int zef_read_seek(AVFormatContext* s, int stream_index, int64_t ts, int flags) {
    DemuxState* d = state_of(s);
    if (flags & (AVSEEK_FLAG_BYTE | AVSEEK_FLAG_FRAME)) return AVERROR(ENOSYS);
    const StreamSlot* target = nullptr;
    for (const StreamSlot& slot : d->slots)
        if (slot.st && slot.st->index == stream_index) target = &slot;
    const bool backward = (flags & AVSEEK_FLAG_BACKWARD) != 0;
    const int from_file = d->src.current_file(), from_position = d->src.info().position;
    const bool from_waiting = d->frame_waiting || !d->delivered;

    int length = 0;
    bool changed = false;
    // A time at or before the first packet rewinds the recording: every
    // stream starts again from its first packet (a stream's first key
    // picture may come before the asked stream's first picture).
    int64_t first_ms = INT64_MAX;
    for (const StreamSlot& slot : d->slots)
        if (slot.st && slot.plan.first_ms >= 0) first_ms = std::min(first_ms, slot.plan.first_ms);
    const bool rewind = ts <= first_ms;
    bool found = rewind ? start_over(d, &length, &changed) : land_on_time(d, ts, backward, &length, &changed);
    // Players start a video stream at one of its key pictures.
    auto key_of_target = [&](const FrameFacts& f) {
        return f.kind == FrameFacts::PICTURE && frame_belongs_to(target->plan, f) && is_key(*target, f);
    };
    if (!rewind && found && target && target->plan.kind != StreamKind::AUDIO &&
        !key_of_target(facts_of_frame(d->src, length))) {
        found = walk_until(d, backward ? ZEF_CONTROL_RWND : ZEF_CONTROL_PLAY, &length, &changed, key_of_target);
        // No key picture of the stream before the time: from the start.
        if (!found && backward) found = start_over(d, &length, &changed);
    }
    if (!found) {
        // Back to where reading was: the frame read last is read again, and
        // dropped unless it was still to be delivered.
        d->frame_waiting = false;
        if (d->src.go_to(from_file, from_position) &&
            d->src.next(&length, &changed) == FrameSource::FRAME && from_waiting) {
            d->frame_waiting = true;
            d->waiting_length = length;
        }
        set_url(s, d->src.current_path());
        return AVERROR(EINVAL);
    }
    set_url(s, d->src.current_path());
    d->frame_waiting = true;
    d->waiting_length = length;
    return 0;
}

}  // namespace

extern const AVInputFormat libzef_demuxer = {
    .name = "libzef",
    .long_name = "ZEF recording",
    .flags = AVFMT_NOFILE | AVFMT_NOGENSEARCH | AVFMT_NOBINSEARCH | AVFMT_NO_BYTE_SEEK,
    .extensions = "zef",
    .priv_data_size = sizeof(ZefDemuxContext),
    .read_probe = zef_probe,
    .read_header = zef_read_header,
    .read_packet = zef_read_packet,
    .read_close = zef_read_close,
    .read_seek = zef_read_seek,
};

int libzef_file_list_of(const AVPacketSideData* sd, int* count, char*** files) {
    if (!sd || zef_side_data_type(sd) != LIBZEF_FILE_LIST_SIDE_DATA || sd->size != LIBZEF_FILE_LIST_SIDE_DATA_SIZE)
        return 0;
    int32_t n;
    std::memcpy(&n, sd->data, sizeof n);
    std::memcpy(files, sd->data + 4, sizeof *files);
    *count = n;
    return 1;
}

int libzef_text_count(const AVFormatContext* s) {
    if (!s || s->iformat != &libzef_demuxer || !s->priv_data) return 0;
    const DemuxState* d = static_cast<const ZefDemuxContext*>(s->priv_data)->state;
    return d ? static_cast<int>(d->texts.size()) : 0;
}

int libzef_text_at(const AVFormatContext* s, int i, LibzefText* out) {
    if (i < 0 || i >= libzef_text_count(s)) return 0;
    *out = static_cast<const ZefDemuxContext*>(s->priv_data)->state->texts[static_cast<size_t>(i)];
    return 1;
}
