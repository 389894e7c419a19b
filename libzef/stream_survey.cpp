// Finding the streams of a recording from its sequence masks and first frames.
#include "stream_survey.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

#include "payload_facts.h"

namespace libzef {

namespace {

// A record type with a sequence mask element; types are video formats,
// except 4, which audio blocks share with MPEG-4 predicted pictures.
constexpr int kMaskTypes = 16;
constexpr int kAudioType = 4;

// How far the first frames of a file are read to find and measure streams.
constexpr int kRecordBudget = 3000;
constexpr int64_t kByteBudget = 24 << 20;
// Without sequence masks, a file is read until this many records in a row
// brought no new stream.
constexpr int kQuietRecords = 300;
// Audio is measured over at least this many blocks or this span.
constexpr int kRateBlocks = 32;
constexpr int64_t kRateSpanMs = 2000;
constexpr int kMeasuringFiles = 2;

using Group = std::pair<int, int>;  // (record type, 0-based channel)

struct FileMasks {
    uint64_t mask[kMaskTypes] = {};
    bool any() const {
        for (uint64_t m : mask)
            if (m) return true;
        return false;
    }
};

FileMasks masks_of_open_file(FrameInfo* info) {
    FileMasks out;
    ZefInfoEntry* list = nullptr;
    int n = zefReader_getFileInfo(info, &list);
    static const char kPrefix[] = "data->sequence_mask[";
    for (int i = 0; i < n; ++i) {
        if (std::strncmp(list[i].name, kPrefix, sizeof kPrefix - 1) != 0) continue;
        int t = std::atoi(list[i].name + sizeof kPrefix - 1);
        if (t >= 0 && t < kMaskTypes) out.mask[t] = std::strtoull(list[i].value, nullptr, 16);
    }
    if (list) zefReader_freeFileInfo(list);
    return out;
}

std::set<Group> groups_of(const FileMasks& m) {
    std::set<Group> out;
    for (int t = 0; t < kMaskTypes; ++t)
        for (int c = 0; c < 64; ++c)
            if (m.mask[t] >> c & 1) out.insert({t, c});
    return out;
}

StreamKind kind_of_video_format(int vf) {
    if (vf == 0 || vf == 1) return StreamKind::JPEG;
    if (vf >= 2 && vf <= 5) return StreamKind::MPEG4;
    return StreamKind::OTHER_VIDEO;
}

const StreamPlan* find_plan(const std::vector<StreamPlan>& plans, StreamKind kind, int number) {
    for (const StreamPlan& p : plans)
        if (p.kind == kind && p.number == number) return &p;
    return nullptr;
}

// A group announced by a mask is accounted for once a stream of it is known.
bool group_found(const std::vector<StreamPlan>& plans, const Group& g) {
    const int number = g.second + 1;
    if (g.first == kAudioType)
        return find_plan(plans, StreamKind::AUDIO, number) || find_plan(plans, StreamKind::MPEG4, number);
    if (g.first > 12) return true;  // no coding of ours
    return find_plan(plans, kind_of_video_format(g.first), number) != nullptr;
}

// A record that is no packet of a stream (a text record of a camera, say)
// sets its group's mask bit as well: once one is seen, the bit asks for no
// stream.
void note_other_record(const FrameFacts& f, std::set<Group>* others) {
    if (f.pic && f.kind != FrameFacts::PICTURE && f.vid_format >= 0 && f.vid_format < kMaskTypes && f.number >= 1 &&
        f.number <= 64)
        others->insert({f.vid_format, f.number - 1});
}

bool group_explained(const std::vector<StreamPlan>& plans, const std::set<Group>& others, const Group& g) {
    if (group_found(plans, g) || others.count(g) != 0) return true;
    // Text records are stored as pictures of format 0 of their camera: on
    // a camera of another coding the bit is theirs, wherever in the file
    // the first of them comes.
    const int number = g.second + 1;
    return g.first == 0 &&
           (find_plan(plans, StreamKind::MPEG4, number) || find_plan(plans, StreamKind::OTHER_VIDEO, number));
}

bool measured_enough(const StreamPlan& p) {
    if (p.kind == StreamKind::AUDIO) return p.frames >= kRateBlocks || p.last_ms - p.first_ms >= kRateSpanMs;
    return p.frames >= 2;
}

// Reads the first frames of a file (from entry 0) until every announced
// group has its stream (or a record that explains it, kept in `others`) and
// every stream is measured; without announced groups (`discover`), until no
// new stream has come for a while. A group the file announces is looked for
// up to the end of the file, as a stream may begin anywhere in it (audio
// switched on late); measuring a stream takes at most the record and byte
// budgets from its first frame.
void probe_file(FrameSource& src, int file, const std::set<Group>& wanted, bool discover,
                std::vector<StreamPlan>* plans, std::set<Group>* others) {
    if (!src.go_to(file, 0)) return;
    DisplaySettings& play = src.settings();
    play.single_file = 1;
    int records = 0, quiet = 0;
    int64_t bytes = 0;
    auto all_found = [&] {
        return std::all_of(wanted.begin(), wanted.end(),
                           [&](const Group& g) { return group_explained(*plans, *others, g); });
    };
    bool searching = !all_found();
    while (searching || (records < kRecordBudget && bytes < kByteBudget)) {
        int length = 0;
        bool changed = false;
        FrameSource::Result r = src.next(&length, &changed);
        if (r == FrameSource::END) break;
        ++records;
        ++quiet;
        if (r != FrameSource::FRAME) continue;
        bytes += length;
        FrameFacts f = facts_of_frame(src, length);
        note_other_record(f, others);
        if (f.kind != FrameFacts::PICTURE && f.kind != FrameFacts::AUDIO_BLOCK) {
            if (searching) searching = !all_found();
            continue;
        }
        auto it = std::find_if(plans->begin(), plans->end(),
                               [&](const StreamPlan& p) { return frame_belongs_to(p, f); });
        if (it == plans->end()) {
            plans->push_back(plan_from_frame(f));
            plans->back().found_in_file = file;
            quiet = 0;
            records = 0;
            bytes = 0;
            searching = !all_found();
        } else {
            measure_frame(&*it, f);
        }
        bool done = !searching && std::all_of(plans->begin(), plans->end(), measured_enough);
        if (done && (!discover || quiet >= kQuietRecords)) break;
    }
    play.single_file = 0;
}

}  // namespace

FrameFacts facts_of_frame(FrameSource& src, int length) {
    FrameInfo& info = src.info();
    FrameFacts f;
    f.payload = info.data;
    f.size = length;
    f.time_ms = src.frame_time_ms();
    f.stream_id = info.stream_id;
    if (!info.buffer || !info.data) return f;
    uint32_t version = 0;
    std::memcpy(&version, info.buffer, 4);
    if (zefReader_frameIsAudio(&info) && version == ZEF_AUD_VERSION) {
        f.kind = FrameFacts::AUDIO_BLOCK;
        f.stream_kind = StreamKind::AUDIO;
        f.aud = reinterpret_cast<const AudHeader*>(info.buffer);
        f.number = f.aud->channel;
        return f;
    }
    if (version != ZEF_PIC_VERSION && version != ZEF_PIC_VERSION_TEXT) return f;  // layout records
    f.pic = reinterpret_cast<const PicHeader*>(info.buffer);
    f.number = f.pic->cam;
    f.vid_format = f.pic->vid_format;
    if (zefReader_frameIsVideo(&info) && version == ZEF_PIC_VERSION) {
        if (f.vid_format == ZEF_VID_FORMAT_BITMAP) return f;  // bitmaps are not pictures of a stream
        f.kind = FrameFacts::PICTURE;
        f.stream_kind = kind_of_video_format(f.vid_format);
        return f;
    }
    if (info.text) {
        f.kind = FrameFacts::TEXT;
        f.text = info.text;
    }
    return f;
}

StreamPlan plan_from_frame(const FrameFacts& f) {
    StreamPlan p;
    p.kind = f.stream_kind;
    p.number = f.number;
    p.stream_id = f.stream_id;
    p.first_ms = p.last_ms = f.time_ms;
    p.frames = 1;
    if (f.kind == FrameFacts::AUDIO_BLOCK) {
        p.codec_id = AV_CODEC_ID_ADPCM_IMA_WAV;
        p.title = "Audio " + std::to_string(f.number);
        p.block_align = f.size;
        p.samples_per_block = ima_samples_per_block(f.size);
        p.last_block_samples = p.samples_per_block;
        p.audio_mode = f.aud->mode;
        p.ima_shaped = ima_block_shaped(f.payload, static_cast<size_t>(f.size));
        return p;
    }
    p.vid_format = f.vid_format;
    p.title.assign(f.pic->title, strnlen(f.pic->title, sizeof f.pic->title));
    p.width = f.pic->format.target_pixels;
    p.height = f.pic->format.target_lines;
    p.utc_offset = f.pic->utc_offset;
    if (p.kind == StreamKind::JPEG) {
        p.codec_id = AV_CODEC_ID_MJPEG;
        JpegFrame sof;
        if (jpeg_frame_of(f.payload, static_cast<size_t>(f.size), &sof)) {
            p.pix_fmt = jpeg_pixel_format(sof);
            if (p.width == 0 || p.height == 0) {
                p.width = sof.width;
                p.height = sof.height;
            }
        } else {
            p.pix_fmt = f.vid_format == 1 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ422P;
        }
    } else if (p.kind == StreamKind::MPEG4) {
        p.codec_id = AV_CODEC_ID_MPEG4;
        p.pix_fmt = AV_PIX_FMT_YUV420P;
    } else {
        p.codec_id = codec_of_raw_video(f.payload, static_cast<size_t>(f.size));
    }
    return p;
}

void measure_frame(StreamPlan* p, const FrameFacts& f) {
    ++p->frames;
    p->last_ms = std::max(p->last_ms, f.time_ms);
    if (p->kind != StreamKind::AUDIO) return;
    p->samples_before_last += p->last_block_samples;
    p->last_block_samples = ima_samples_per_block(f.size);
    if (!ima_block_shaped(f.payload, static_cast<size_t>(f.size))) p->ima_shaped = false;
}

int measured_sample_rate(const StreamPlan& p) {
    const int64_t span = p.last_ms - p.first_ms;
    if (p.frames < 2 || span < 20 || p.samples_before_last <= 0) return 0;
    return nearest_standard_rate(static_cast<double>(p.samples_before_last) * 1000.0 / static_cast<double>(span));
}

void survey_recording(void* log_ctx, FrameSource& src, Survey* out) {
    std::vector<StreamPlan> plans;
    std::set<Group> others;
    const int n = static_cast<int>(src.files().size());
    FileMasks before;
    for (int i = 0; i < n; ++i) {
        if (!src.look_at(i)) continue;
        FileMasks masks = masks_of_open_file(&src.info());
        int same = 0;
        int end = zefReader_getEndTime(&src.info(), &same);
        if (end > 0 && zefReader_getFrameCount(&src.info()) > 0) out->end_ms = std::max(out->end_ms, int64_t{end} * 1000);
        // The masks of a run accumulate from file to file: the groups a
        // file adds are the streams that begin in it.
        std::set<Group> wanted;
        for (const Group& g : groups_of(masks))
            if (i == 0 || !(before.mask[g.first] >> g.second & 1)) wanted.insert(g);
        bool missing = !std::all_of(wanted.begin(), wanted.end(),
                                    [&](const Group& g) { return group_explained(plans, others, g); });
        // Audio that began near the end of a file is measured on in the
        // files that follow.
        bool unmeasured = std::any_of(plans.begin(), plans.end(), [&](const StreamPlan& p) {
            return p.kind == StreamKind::AUDIO && !measured_enough(p) && i - p.found_in_file <= kMeasuringFiles;
        });
        if (i == 0 || missing || unmeasured) probe_file(src, i, wanted, i == 0 && !masks.any(), &plans, &others);
        for (const Group& g : wanted)
            if (!group_explained(plans, others, g))
                av_log(log_ctx, AV_LOG_VERBOSE, "libzef: %s announces records of type %d for channel %d; none found in it\n",
                       src.files()[i].c_str(), g.first, g.second + 1);
        for (int t = 0; t < kMaskTypes; ++t) before.mask[t] |= masks.mask[t];
    }
    for (StreamPlan& p : plans) {
        if (p.kind == StreamKind::AUDIO) {
            p.sample_rate = measured_sample_rate(p);
            if (p.sample_rate == 0) {
                p.sample_rate = 8000;
                av_log(log_ctx, AV_LOG_WARNING,
                       "libzef: audio channel %d: too few blocks to measure the sample rate, taking 8000 Hz\n",
                       p.number);
            }
            if (!p.ima_shaped)
                av_log(log_ctx, AV_LOG_WARNING,
                       "libzef: audio channel %d: blocks do not have the shape of IMA ADPCM (mode %" PRIu32 ")\n",
                       p.number, p.audio_mode);
        } else if (p.codec_id == AV_CODEC_ID_NONE) {
            av_log(log_ctx, AV_LOG_WARNING,
                   "libzef: camera %d: pictures of video format %d are of no known coding and are left out\n",
                   p.number, p.vid_format);
        }
    }
    std::stable_sort(plans.begin(), plans.end(), [](const StreamPlan& a, const StreamPlan& b) {
        bool a_audio = a.kind == StreamKind::AUDIO, b_audio = b.kind == StreamKind::AUDIO;
        if (a_audio != b_audio) return !a_audio;
        return a.number < b.number;
    });
    out->streams = std::move(plans);
    src.go_to(0, 0);
}

}  // namespace libzef
