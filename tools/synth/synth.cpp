// Making a recording: plan it, encode its pictures on several threads in
// batches of the time order, and write each batch in that order through
// the library's writer.
#include "synth.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include "adpcm_encode.h"
#include "jpeg_encode.h"
#include "mpeg4_encode.h"
#include "plan.h"
#include "random.h"
#include "recorder_jpeg.h"
#include "records.h"
#include "run_writer.h"
#include "scene.h"

namespace zefsynth {
namespace {

constexpr int AUDIO_CHANNEL = 1;

// A base whose file name has no digit gets "_000": the library finds the
// later files of a run through the last number in the first file's name.
std::string run_base(const std::string& base) {
    // Only the file name is searched, so digits in a folder do not count: "run2/cam" becomes
    // "run2/cam_000", while "cam7" stays as it is.
    const size_t slash = base.rfind('/');
    const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    return name.find_first_of("0123456789") == std::string::npos ? base + "_000" : base;
}

// What a recorder draws into its pictures: local date and time to the
// millisecond.
std::string local_time_text(int64_t utc_ms, int utc_offset_minutes) {
    // Adding the offset first and then converting as UTC gives the recorder's local time whatever
    // time zone the host is set to. An offset of 60 turns 00:30 into 01:30.
    const int64_t local = utc_ms + static_cast<int64_t>(utc_offset_minutes) * 60000;
    time_t seconds = static_cast<time_t>(local / 1000);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(local % 1000));
    return text;
}

// Drops the NUL and the padding after it, leaving the text alone; a block without a NUL would be
// taken whole.
std::string text_of_block(const std::vector<uint8_t>& block) {
    const auto nul = std::find(block.begin(), block.end(), 0);
    return std::string(block.begin(), nul);
}

// The error travels with the picture because pictures are encoded on several threads, which must
// not write to the shared report. The writing side looks at it later.
struct EncodedJpeg {
    std::vector<uint8_t> payload;  // as stored: the whole file, or the bare scan
    std::string comment;           // the text of its comment segment, or ""
    std::string error;
};

// Runs job(0) .. job(n - 1) on up to `threads` threads.
template <typename Job>
void run_parallel(size_t n, int threads, Job job) {
    // Handing out indexes from one counter gives each job to exactly one thread and starts them in
    // order, though they may end in another order.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < n;) job(i);
    };
    // The calling thread works too, so it is taken off the count: 5 jobs on 4 threads start 3
    // more. With no jobs the result is 0. `threads` must be at least 1, or the subtraction wraps
    // around.
    const size_t extra = std::min<size_t>(n, static_cast<size_t>(threads)) - (n ? 1 : 0);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < extra; ++t) pool.emplace_back(worker);
    worker();
    // The workers use this function's locals by reference, so they have to end before it returns.
    // After this, callers can read the results without locks.
    for (std::thread& t : pool) t.join();
}

// Runs one recording from plan to finished files. Encoding threads read the plan and fill slots of
// their own, while the report, the writer, record_ and the ADPCM encoder are used only by the
// thread that calls run(). The MPEG-4 encoder carries state from picture to picture, so just one
// job at a time may use it.
class Synthesiser {
  public:
    Synthesiser(const Options& options, Report& report)
        : options_(options), plan_(make_plan(options)), report_(report), writer_(options.base, options.partition_bytes) {
        // hardware_concurrency may return 0 when the number is unknown; run_parallel needs at
        // least 1.
        threads_ = options.threads > 0 ? options.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

    bool run();

  private:
    bool open_encoders();
    SceneFrame scene_for(const CameraPlan& c, int64_t n) const;
    EncodedJpeg encode_jpeg(const CameraPlan& c, int64_t n) const;
    bool encode_mpeg4(const CameraPlan& c, int64_t n, EncodedPicture& out, std::string& error);
    bool prepare_reused_pictures();
    bool write_event(const Event& e, const EncodedJpeg* jpeg, const EncodedPicture* mpeg4);
    bool write_record(const Event& e, RecordKind kind, int stream_id, int vid_format, bool bare, bool key, int bitmaps,
                      const std::vector<uint8_t>& payload, const std::string& text, bool audio);
    // Returns false so that a caller can report and leave in one statement. It writes to the
    // report without a lock, so it must not be called from an encoding job.
    bool fail(const std::string& error) {
        report_.ok = false;
        report_.error = error;
        return false;
    }

    // Held by reference, as is the report: both must outlive this object.
    const Options& options_;
    RecordingPlan plan_;
    Report& report_;
    RunWriter writer_;
    int threads_ = 1;
    // The build functions clear and refill this buffer for each event, which saves allocating a
    // new one every time; write_record sends whatever it holds.
    std::vector<uint8_t> record_;
    Mpeg4Encoder mpeg4_;
    AdpcmEncoder adpcm_;
    // When pictures are reused: per JPEG camera its first pictures, and the
    // MPEG-4 camera's first groups of pictures.
    std::vector<std::vector<EncodedJpeg>> reused_;
    // Both lists stay empty unless prepare_reused_pictures fills them, and encode_batch and
    // write_batch take that emptiness to mean that pictures are encoded afresh.
    std::vector<EncodedPicture> reused_mpeg4_;

    // The pictures of one batch of events, encoded while the batch before
    // it is written.
    struct Batch {
        // A half-open range of plan_.events. Event i has its slot at i - first in both lists,
        // whatever its kind, so slots of audio and text events simply stay empty.
        size_t first = 0, end = 0;
        std::vector<EncodedJpeg> jpegs;
        std::vector<EncodedPicture> mpeg4s;
        std::string error;
    };
    void encode_batch(Batch& b);
    bool write_batch(const Batch& b);
};

// n counts the camera's own pictures from 0 and must lie within c.times. The same n also sets the
// noise, so a picture comes out alike whichever thread paints it.
SceneFrame Synthesiser::scene_for(const CameraPlan& c, int64_t n) const {
    const int64_t t = c.times[static_cast<size_t>(n)];
    SceneFrame f;
    f.style = c.style;
    f.t_ms = t - plan_.start_ms;
    f.frame_no = static_cast<uint32_t>(n);
    // A long title is cut here to fit 47 characters in all.
    char top[48];
    std::snprintf(top, sizeof top, "CAM %02d %s", c.cam, c.title.c_str());
    f.top_line = top;
    f.bottom_line = local_time_text(t, plan_.utc_offset);
    // Alarms are looked up by index from 0, while cam counts from 1: camera 3 is index 2.
    const int camera_index = c.cam - 1;
    if (const AlarmPlan* a = alarm_at(plan_, camera_index, t)) f.alarm_line = "ALARM ZONE " + std::to_string(a->zone);
    return f;
}

// Runs on several threads at once, which works because it changes no member and paints into a
// picture of its own. Failure is reported in the result's error.
EncodedJpeg Synthesiser::encode_jpeg(const CameraPlan& c, int64_t n) const {
    EncodedJpeg out;
    Picture picture(c.width, c.height, c.vid_format == 1 ? 2 : 1);
    const SceneFrame f = scene_for(c, n);
    paint_scene(picture, f);
    // Takes the very time text drawn into the picture, so that comment and image agree.
    if (c.comment) out.comment = c.title + " " + f.bottom_line;
    // The segment ends with a NUL: the reader puts its own terminator on the
    // comment's last byte, which then costs no character of the text.
    std::vector<uint8_t> jpeg = encode_recorder_jpeg(picture, c.factor, c.comment ? out.comment + '\0' : std::string());
    if (jpeg.empty()) {
        out.error = "libjpeg could not encode a picture of camera " + std::to_string(c.cam);
        return out;
    }
    out.payload = c.bare_scans ? zefjpeg::scan_of(jpeg) : std::move(jpeg);
    // An empty file has already returned above, so an empty payload here means that no scan was
    // found in it.
    if (out.payload.empty()) out.error = "no scan in a JPEG picture of camera " + std::to_string(c.cam);
    return out;
}

bool Synthesiser::encode_mpeg4(const CameraPlan& c, int64_t n, EncodedPicture& out, std::string& error) {
    Picture picture(c.width, c.height, 2);
    paint_scene(picture, scene_for(c, n));
    // Times are given from the camera's first picture, which therefore gets 0. Calls must follow
    // the order of n, as the encoder is shared by all of them.
    return mpeg4_.encode(picture, c.times[static_cast<size_t>(n)] - c.times.front(), out, error);
}

bool Synthesiser::open_encoders() {
    std::string error;
    // A camera without pictures needs no encoder, so it is passed over.
    for (const CameraPlan& c : plan_.cameras)
        if (c.mpeg4 && !c.times.empty() && !mpeg4_.open(c.width, c.height, c.gop, error)) return fail(error);
    if (plan_.audio.present && !adpcm_.open(plan_.audio.sample_rate, plan_.audio.block_align, error)) return fail(error);
    return true;
}

bool Synthesiser::prepare_reused_pictures() {
    reused_.assign(plan_.cameras.size(), {});
    std::vector<std::pair<size_t, int64_t>> jpeg_jobs;
    const CameraPlan* mpeg4 = nullptr;
    for (size_t i = 0; i < plan_.cameras.size(); ++i) {
        const CameraPlan& c = plan_.cameras[i];
        if (c.mpeg4) {
            mpeg4 = &c;
            continue;
        }
        const int64_t k = std::min<int64_t>(options_.reuse_pictures, static_cast<int64_t>(c.times.size()));
        // Sized before any thread starts, so that each job can store into its own element without
        // a lock and nothing moves meanwhile.
        reused_[i].resize(static_cast<size_t>(k));
        for (int64_t n = 0; n < k; ++n) jpeg_jobs.emplace_back(i, n);
    }
    // The MPEG-4 camera repeats whole groups of pictures, so that every
    // repetition starts with a key picture; it encodes in order, as one job.
    std::string mpeg4_error;
    if (mpeg4 && !mpeg4->times.empty()) {
        // Rounds up to whole groups: 30 pictures at a gop of 12 give 3 groups, so 36 are encoded,
        // or fewer if the camera does not have that many.
        const int64_t groups = (options_.reuse_pictures + mpeg4->gop - 1) / mpeg4->gop;
        reused_mpeg4_.resize(static_cast<size_t>(std::min<int64_t>(groups * mpeg4->gop, static_cast<int64_t>(mpeg4->times.size()))));
    }
    const size_t extra = reused_mpeg4_.empty() ? 0 : 1;
    run_parallel(jpeg_jobs.size() + extra, threads_, [&](size_t j) {
        // Job 0 is the whole MPEG-4 sequence when there is one, and the JPEG jobs then move up by
        // one. The longest job thus starts first instead of holding up the end.
        if (j < extra) {
            for (size_t n = 0; n < reused_mpeg4_.size(); ++n)
                if (!encode_mpeg4(*mpeg4, static_cast<int64_t>(n), reused_mpeg4_[n], mpeg4_error)) return;
            return;
        }
        const auto& job = jpeg_jobs[j - extra];
        reused_[job.first][static_cast<size_t>(job.second)] = encode_jpeg(plan_.cameras[job.first], job.second);
    });
    if (!mpeg4_error.empty()) return fail(mpeg4_error);
    for (const auto& camera : reused_)
        for (const EncodedJpeg& e : camera)
            if (!e.error.empty()) return fail(e.error);
    return true;
}

// Expects record_ to hold the finished record. The payload and text arguments are not written;
// they only describe the record in the manifest.
bool Synthesiser::write_record(const Event& e, RecordKind kind, int stream_id, int vid_format, bool bare, bool key,
                               int bitmaps, const std::vector<uint8_t>& payload, const std::string& text, bool audio) {
    std::string error;
    if (!writer_.write(record_, audio, e.time_ms, error)) return fail(error);
    ++report_.records;
    if (options_.keep_manifest) {
        ManifestEntry m;
        m.kind = kind;
        // Asked for after the write, since that write may have started a new file.
        m.file = writer_.current_file();
        m.stream_id = stream_id;
        m.vid_format = vid_format;
        m.bare_scan = bare;
        m.key = key;
        m.bitmaps = bitmaps;
        m.time_ms = e.time_ms;
        m.payload_size = static_cast<int32_t>(payload.size());
        m.payload_hash = fnv1a64(payload.data(), payload.size());
        m.text = text;
        report_.manifest.push_back(std::move(m));
    }
    return true;
}

bool Synthesiser::write_event(const Event& e, const EncodedJpeg* jpeg, const EncodedPicture* mpeg4) {
    switch (e.kind) {
        case EventKind::picture: {
            const CameraPlan& c = plan_.cameras[static_cast<size_t>(e.index)];
            CameraReport& cr = report_.cameras[static_cast<size_t>(e.index)];
            const AlarmPlan* alarm = alarm_at(plan_, e.index, e.time_ms);
            const std::vector<uint8_t> text = c.text_block ? picture_text_block(static_cast<uint32_t>(e.n), alarm)
                                                           : std::vector<uint8_t>();
            // 0 means no bitmaps, and testing it first also avoids dividing by zero. With 10,
            // pictures 0, 10 and 20 carry them.
            const bool with_bitmaps = c.bitmap_every > 0 && e.n % c.bitmap_every == 0;
            // Without an alarm the block still needs a zone for its mask, and zone 1 is used.
            const std::vector<uint8_t> bitmaps = with_bitmaps ? bitmap_block(alarm ? alarm->zone : 1, e.time_ms)
                                                              : std::vector<uint8_t>();
            // Declared out here because payload may point to it until the record and its manifest
            // entry are written.
            std::vector<uint8_t> stripped;
            const std::vector<uint8_t>* payload;
            int vid_format = c.vid_format;
            bool key = true;
            if (c.mpeg4) {
                key = mpeg4->key;
                // Key pictures are stored without their stream headers and marked 5; the others go
                // in unchanged and are marked 4.
                if (key) stripped = mpeg4_without_stream_headers(mpeg4->bytes);
                if (key && stripped.empty()) return fail("an MPEG-4 key picture without a VOP");
                payload = key ? &stripped : &mpeg4->bytes;
                vid_format = key ? 5 : 4;
            } else {
                payload = &jpeg->payload;
            }
            build_picture({&c, e.time_ms, plan_.utc_offset, alarm, vid_format, &text, payload, &bitmaps}, record_);
            // The text the manifest expects for this picture: the text block comes first, then the
            // JPEG comment. An MPEG-4 picture without a text block has none.
            const std::string delivered = c.text_block ? text_of_block(text) : c.mpeg4 ? "" : jpeg->comment;
            const int n_bitmaps = with_bitmaps ? BITMAPS_PER_BLOCK : 0;
            if (!write_record(e, RecordKind::picture, c.cam, vid_format, c.bare_scans, key, n_bitmaps, *payload,
                              delivered, false))
                return false;
            if (cr.pictures++ == 0) cr.first_ms = e.time_ms;
            cr.last_ms = e.time_ms;
            cr.key_pictures += key;
            cr.pictures_with_bitmaps += with_bitmaps;
            cr.bitmaps += n_bitmaps;
            return true;
        }
        case EventKind::audio: {
            std::vector<uint8_t> block;
            std::string error;
            // Each call moves the encoder on by one block, so audio is encoded here, in event
            // order, and not in the parallel batches.
            if (!adpcm_.next_block(block, error)) return fail(error);
            build_audio(AUDIO_CHANNEL, AUDIO_MODE_IMA_ADPCM, e.time_ms, block, record_);
            // The manifest's stream ids differ by kind: a picture has its camera number, audio its
            // channel times 256 and a text its camera number times 65536.
            if (!write_record(e, RecordKind::audio, AUDIO_CHANNEL * 256, AUDIO_MODE_IMA_ADPCM, false, true, 0, block, "",
                              true))
                return false;
            AudioReport& a = report_.audio;
            if (a.blocks++ == 0) a.first_ms = e.time_ms;
            a.last_ms = e.time_ms;
            a.samples += plan_.audio.samples_per_block;
            return true;
        }
        case EventKind::alarm_text: {
            const AlarmPlan& a = plan_.alarms[static_cast<size_t>(e.index)];
            const CameraPlan& c = plan_.cameras[static_cast<size_t>(a.camera_index)];
            const std::string text = "Alarm: motion in zone " + std::to_string(a.zone) + " on camera " +
                                     std::to_string(c.cam) + " (" + c.title + ")";
            build_text(c, e.time_ms, plan_.utc_offset, alarm_field(a.zone), false, text, record_);
            // Includes the closing NUL, so that size and hash in the manifest cover the same bytes
            // as the size in the record's header.
            std::vector<uint8_t> payload(text.c_str(), text.c_str() + text.size() + 1);
            ++report_.alarm_texts;
            return write_record(e, RecordKind::text, c.cam * 65536, 0, false, false, 0, payload, text, false);
        }
        case EventKind::status_text: {
            const StatusPlan& s = plan_.statuses[static_cast<size_t>(e.index)];
            // A status text belongs to no camera, but its header needs one, so it takes the first.
            // The plan must therefore hold at least one camera.
            const CameraPlan& c = plan_.cameras.front();
            build_text(c, e.time_ms, plan_.utc_offset, "", true, s.text, record_);
            std::vector<uint8_t> payload(s.text.c_str(), s.text.c_str() + s.text.size() + 1);
            ++report_.status_texts;
            return write_record(e, RecordKind::text, c.cam * 65536, 0, false, false, 0, payload, s.text, false);
        }
    }
    return fail("unknown event");
}

void Synthesiser::encode_batch(Batch& b) {
    b.error.clear();
    // Also throws away what the slots held from an earlier batch, as the two Batch objects are
    // used in turn.
    b.jpegs.assign(b.end - b.first, {});
    b.mpeg4s.assign(b.end - b.first, {});
    // The JPEG pictures each on its own; the MPEG-4 ones in order as one
    // job, which starts first.
    std::vector<size_t> jpeg_jobs, mpeg4_events;
    for (size_t i = b.first; i < b.end; ++i) {
        const Event& e = plan_.events[i];
        if (e.kind != EventKind::picture) continue;
        if (plan_.cameras[static_cast<size_t>(e.index)].mpeg4) {
            // Pictures that will be served from the reused lists are not queued.
            if (reused_mpeg4_.empty()) mpeg4_events.push_back(i);
        } else if (reused_.empty()) {
            jpeg_jobs.push_back(i);
        }
    }
    const size_t extra = mpeg4_events.empty() ? 0 : 1;
    std::string mpeg4_error;
    run_parallel(jpeg_jobs.size() + extra, threads_, [&](size_t j) {
        if (j < extra) {
            for (size_t i : mpeg4_events) {
                const Event& e = plan_.events[i];
                if (!encode_mpeg4(plan_.cameras[static_cast<size_t>(e.index)], e.n, b.mpeg4s[i - b.first], mpeg4_error))
                    return;
            }
            return;
        }
        const size_t i = jpeg_jobs[j - extra];
        const Event& e = plan_.events[i];
        b.jpegs[i - b.first] = encode_jpeg(plan_.cameras[static_cast<size_t>(e.index)], e.n);
    });
    // Only an MPEG-4 error stops the whole batch. A JPEG error stays in its slot, so the events
    // before it are still written.
    b.error = mpeg4_error;
}

bool Synthesiser::write_batch(const Batch& b) {
    if (!b.error.empty()) return fail(b.error);
    for (size_t i = b.first; i < b.end; ++i) {
        const Event& e = plan_.events[i];
        const EncodedJpeg* jpeg = &b.jpegs[i - b.first];
        const EncodedPicture* mpeg4 = &b.mpeg4s[i - b.first];
        if (e.kind == EventKind::picture) {
            if (!reused_.empty() && !reused_[static_cast<size_t>(e.index)].empty()) {
                const auto& pictures = reused_[static_cast<size_t>(e.index)];
                // Repeats the prepared pictures in turn: with 50 of them, picture 120 shows number
                // 20. The header, time and text block still belong to the picture itself.
                jpeg = &pictures[static_cast<size_t>(e.n) % pictures.size()];
            }
            if (plan_.cameras[static_cast<size_t>(e.index)].mpeg4 && !reused_mpeg4_.empty())
                mpeg4 = &reused_mpeg4_[static_cast<size_t>(e.n) % reused_mpeg4_.size()];
        }
        // For audio, text and MPEG-4 events this is an empty slot with no error, so the test lets
        // them pass.
        if (!jpeg->error.empty()) return fail(jpeg->error);
        if (!write_event(e, jpeg, mpeg4)) return false;
    }
    return true;
}

bool Synthesiser::run() {
    // Reports are added in plan order, because write_event uses one index for both the plan's
    // camera and its report.
    for (const CameraPlan& c : plan_.cameras) {
        CameraReport r;
        r.cam = c.cam;
        r.title = c.title;
        r.codec = c.mpeg4 ? "mpeg4" : "mjpeg";
        r.vid_format = c.vid_format;
        r.bare_scans = c.bare_scans;
        r.width = c.width;
        r.height = c.height;
        r.fps = c.fps;
        r.gop = c.gop;
        report_.cameras.push_back(r);
    }
    if (plan_.audio.present) {
        AudioReport& a = report_.audio;
        a.present = true;
        a.channel = AUDIO_CHANNEL;
        a.mode = AUDIO_MODE_IMA_ADPCM;
        a.sample_rate = plan_.audio.sample_rate;
        a.block_align = plan_.audio.block_align;
        a.samples_per_block = plan_.audio.samples_per_block;
    }
    if (!open_encoders()) return false;
    if (options_.reuse_pictures > 0 && !prepare_reused_pictures()) return false;
    // Comes after the encoders are open and the reused pictures made, so a failure there leaves a
    // former recording in place.
    writer_.remove_old_files();

    // Batch k + 1 is encoded while batch k is written.
    const size_t batch = static_cast<size_t>(std::max(32, threads_ * 12));
    const size_t n_events = plan_.events.size();
    Batch current, next;
    // Nothing can be written yet, so the first batch is encoded on its own. A batch holds 32
    // events, or 12 per thread if that is more: 4 threads give 48.
    current.end = std::min(n_events, batch);
    encode_batch(current);
    while (current.first < n_events) {
        next.first = current.end;
        next.end = std::min(n_events, next.first + batch);
        std::thread ahead;
        if (next.first < n_events) ahead = std::thread([&] { encode_batch(next); });
        const bool written = write_batch(current);
        // Must come before both the return and the swap: the thread fills `next` by reference, and
        // destroying a thread that is still joinable ends the program.
        if (ahead.joinable()) ahead.join();
        if (!written) return false;
        // After the last batch, `next` is an empty range starting at n_events, so the swap ends
        // the loop.
        std::swap(current, next);
    }
    std::string error;
    // The files' sizes are complete only after this, so the report copies them afterwards.
    if (!writer_.finish(error)) return fail(error);
    report_.files = writer_.files();
    for (const FileReport& f : report_.files) report_.bytes += f.bytes;
    if (!plan_.events.empty()) {
        report_.start_ms = plan_.events.front().time_ms;
        report_.end_ms = plan_.events.back().time_ms;
    }
    report_.ok = true;
    return true;
}

}  // namespace

bool write_recording(const Options& options, Report& report) {
    report = Report{};
    // Checked before the Synthesiser exists, as its constructor already makes the plan from these
    // options.
    const std::string problem = check_options(options);
    if (!problem.empty()) {
        report.error = problem;
        return false;
    }
    // A copy, so that the caller's base stays unchanged. It is declared before the Synthesiser,
    // which refers to it, and so outlives it.
    Options o = options;
    o.base = run_base(options.base);
    Synthesiser s(o, report);
    return s.run();
}

}  // namespace zefsynth
