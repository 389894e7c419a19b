/*
 * Works out a recording's whole timetable from the options and the seed. make_plan sets the start,
 * then builds the cameras with their picture times, the alarms, the status messages and the audio
 * blocks, and finally merges them into one sorted event list. Each part draws from its own random
 * stream, so the order of draws within a stream matters but not the order of the parts. make_plan
 * checks nothing itself and relies on options that check_options has accepted; alarm_at later
 * searches the finished plan.
 */
#include "plan.h"

#include <algorithm>
#include <cmath>

#include "adpcm_encode.h"
#include "random.h"

namespace zefsynth {
namespace {

// One title for each of the 32 cameras that check_options allows; make_plan indexes it without a
// check, so the two limits have to change together.
const char* const TITLES[32] = {
    "Gate",        "Yard",        "Car park",    "Reception",  "Loading bay", "Corridor",    "Shop floor", "Back door",
    "Stairs",      "Lift lobby",  "Office",      "Store room", "Entrance",    "Exit",        "Garden",     "Roof",
    "Garage",      "Hall",        "Kitchen",     "Cash desk",  "Warehouse",   "Workshop",    "North fence", "South fence",
    "East fence",  "West fence",  "Side gate",   "Dock 1",     "Dock 2",      "Lobby",       "Server room", "Canteen",
};

// The four kinds of JPEG camera, taken in turn: what a mixed site of
// recorders stores.
struct JpegKind {
    int width, height, vid_format;
    bool bare_scans;
    int factor;
    double rate;  // of the fastest cameras
    bool text_block, comment;
    int bitmap_every;
};
const JpegKind JPEG_KINDS[4] = {
    {704, 576, 1, false, 25, 1.0, true, false, 10},  // full JPEG 4:2:0, bitmap blocks
    {352, 288, 0, true, 30, 0.75, false, false, 0},  // bare scans 4:2:2
    {352, 288, 1, true, 40, 0.5, true, false, 0},    // bare scans 4:2:0
    {640, 480, 0, false, 25, 0.25, false, true, 0},  // full JPEG 4:2:2 with a comment
};

// Seconds of 2013-01-01 00:00:00 UTC.
constexpr int64_t YEAR_2013 = 1356998400;

// Picks a moment in 2013 between 06:00:00 and 20:59:59 UTC, in milliseconds. Day offsets stop at
// 359, so the result stays within the year. Stream 1000 is clear of the camera numbers (1 to 32)
// and of 100 to 102, used for alarms, status and audio.
int64_t start_from_seed(uint64_t seed) {
    Random r = Random::for_part(seed, 1000);
    const int64_t day = r.range(0, 359), hour = r.range(6, 20), minute = r.range(0, 59), second = r.range(0, 59);
    return ((YEAR_2013 + day * 86400 + hour * 3600 + minute * 60 + second) * 1000) + r.range(0, 999);
}

// Picture times of one camera: the nominal step of its rate, a phase of its
// own and a few milliseconds of jitter, never enough to reorder pictures.
std::vector<int64_t> picture_times(int64_t start, int64_t end, double fps, Random& r) {
    std::vector<int64_t> times;
    const double step = 1000.0 / fps;
    // At most a quarter of a step, so two neighbours cannot meet: at 25 fps the step is 40 ms and
    // the jitter 6, leaving at least 28 ms between pictures; at 60 fps the jitter is 4 and the gap
    // at least 8.
    const int64_t jitter = std::min<int64_t>(6, static_cast<int64_t>(step / 4));
    // The phase is at least the jitter, so the first picture cannot fall before start.
    const int64_t phase = jitter + r.range(0, std::min<int64_t>(static_cast<int64_t>(step), 200));
    for (int64_t n = 0;; ++n) {
        // Multiplying n by the step, rather than adding up rounded steps, keeps fractions from
        // accumulating: at 30 fps picture 3 is nominally at 100 ms, not 99.
        const int64_t t = start + phase + static_cast<int64_t>(std::floor(n * step)) + r.range(-jitter, jitter);
        if (t >= end) break;
        times.push_back(t);
    }
    return times;
}

// Order of events within the same millisecond: texts before audio, audio before pictures. The
// enum's own order differs, so it cannot be compared directly.
int event_rank(EventKind k) {
    switch (k) {
        case EventKind::status_text: return 0;
        case EventKind::alarm_text: return 1;
        case EventKind::audio: return 2;
        case EventKind::picture: return 3;
    }
    return 4;
}

}  // namespace

// Returns the first problem found. The order matters for the start time test, which converts
// seconds to an integer after its range has been checked.
std::string check_options(const Options& o) {
    if (o.base.empty()) return "no output base name";
    if (o.cameras < 1 || o.cameras > 32) return "cameras must be 1 to 32";
    // Written as a negation so that a NaN, which fails every comparison, is refused too; the fps
    // test does the same.
    if (!(o.seconds > 0) || o.seconds > 24 * 3600) return "seconds must be above 0 and at most a day";
    if (!(o.fps >= 0.1) || o.fps > 60) return "fps must be 0.1 to 60";
    if (o.audio && (o.audio_rate < 8000 || o.audio_rate > 48000)) return "the audio rate must be 8000 to 48000";
    if (o.partition_bytes < (64 << 10) || o.partition_bytes > (50 << 20))
        return "the partition size must be 64 KiB to 50 MiB";
    if (o.reuse_pictures < 0) return "reuse_pictures must not be negative";
    if (o.threads < 0) return "threads must not be negative";
    // The extra 1 makes up for the fraction of a second that the conversion cuts off.
    if (o.start_ms < 0 || o.start_ms / 1000 + static_cast<int64_t>(o.seconds) + 1 > INT32_MAX)
        return "the start time does not fit the recordings' 32-bit seconds";
    return "";
}

// The end is exclusive: for an alarm from 1000 to 3000, t = 2999 finds it and t = 3000 gives null.
// The result points into plan.alarms and is valid only while that vector is unchanged.
const AlarmPlan* alarm_at(const RecordingPlan& plan, int camera_index, int64_t t) {
    // Alarms follow one another without overlapping: only the last one that
    // started by t can be on.
    auto after = std::upper_bound(plan.alarms.begin(), plan.alarms.end(), t,
                                  [](int64_t time, const AlarmPlan& a) { return time < a.start_ms; });
    // No alarm has started by t, so there is no element before this one to look at.
    if (after == plan.alarms.begin()) return nullptr;
    const AlarmPlan& a = *(after - 1);
    return a.camera_index == camera_index && t < a.end_ms ? &a : nullptr;
}

RecordingPlan make_plan(const Options& o) {
    RecordingPlan plan;
    // A start_ms of 0 means that the seed chooses the start.
    plan.start_ms = o.start_ms > 0 ? o.start_ms : start_from_seed(o.seed);
    const int64_t end = plan.start_ms + static_cast<int64_t>(std::llround(o.seconds * 1000));

    int jpeg_seen = 0;
    for (int i = 0; i < o.cameras; ++i) {
        CameraPlan c;
        c.cam = i + 1;
        c.title = TITLES[i];
        c.style = i;
        // The last camera becomes the MPEG-4 one, so with a single camera there is no JPEG camera
        // at all.
        c.mpeg4 = o.mpeg4 && i == o.cameras - 1;
        if (c.mpeg4) {
            c.vid_format = 5;
            c.width = 352;
            c.height = 288;
            c.fps = o.fps;
            // About two seconds per group: 12.5 fps gives 25 pictures. At 0.1 fps the product
            // rounds to 0, which max raises to 1.
            c.gop = std::max(1, static_cast<int>(std::lround(2 * c.fps)));
            c.text_block = true;
        } else {
            const JpegKind& k = JPEG_KINDS[jpeg_seen++ % 4];
            c.vid_format = k.vid_format;
            c.bare_scans = k.bare_scans;
            c.width = k.width;
            c.height = k.height;
            c.factor = k.factor;
            c.fps = o.fps * k.rate;
            c.text_block = k.text_block;
            c.comment = k.comment;
            c.bitmap_every = k.bitmap_every;
        }
        Random r = Random::for_part(o.seed, static_cast<uint64_t>(c.cam));
        c.times = picture_times(plan.start_ms, end, c.fps, r);
        plan.cameras.push_back(std::move(c));
    }

    // Alarms now and then on one camera or another, each announced by a
    // text record; a status message from the recorder every five seconds.
    Random alarms = Random::for_part(o.seed, 100);
    // The next alarm starts 2 to 6 seconds after the last one ends. This gap keeps the list sorted
    // and free of overlaps, as alarm_at requires. An alarm that starts before end may still run
    // past it.
    for (int64_t t = plan.start_ms + 1000 + alarms.range(0, 1000); t < end;) {
        AlarmPlan a;
        a.camera_index = static_cast<int>(alarms.range(0, o.cameras - 1));
        a.zone = static_cast<int>(alarms.range(1, 4));
        a.start_ms = t;
        a.end_ms = t + alarms.range(1500, 3500);
        plan.alarms.push_back(a);
        t = a.end_ms + alarms.range(2000, 6000);
    }
    Random status = Random::for_part(o.seed, 101);
    const int64_t disk = status.range(20, 70);
    // k counts the messages, and k / 12 in the text raises the disk figure by one percent a
    // minute, as 12 messages are 60 seconds apart.
    for (int64_t t = plan.start_ms + 500 + status.range(0, 300), k = 0; t < end; t += 5000, ++k) {
        StatusPlan s;
        s.time_ms = t;
        s.text = "Status: recording " + std::to_string(o.cameras) + " cameras, disk " +
                 std::to_string(disk + k / 12) + "% used, " + std::to_string(status.range(38, 44)) + " C";
        plan.statuses.push_back(std::move(s));
    }

    if (o.audio) {
        AudioPlan& a = plan.audio;
        a.present = true;
        a.sample_rate = o.audio_rate;
        // At 8000 Hz a block is 256 bytes, which hold 1 + 252 * 2 = 505 samples or 63.125 ms.
        // Blocks are then counted as long as they start before end, so the last one can reach
        // beyond it.
        a.block_align = adpcm_block_align(o.audio_rate);
        a.samples_per_block = adpcm_samples_per_block(a.block_align);
        a.first_ms = plan.start_ms + Random::for_part(o.seed, 102).range(5, 40);
        while (a.block_time(a.blocks) < end) ++a.blocks;
    }

    // For pictures and audio, n says which picture or block is meant; for texts, index alone finds
    // the entry and n stays 0.
    for (size_t i = 0; i < plan.cameras.size(); ++i)
        for (size_t n = 0; n < plan.cameras[i].times.size(); ++n)
            plan.events.push_back({plan.cameras[i].times[n], EventKind::picture, static_cast<int>(i), static_cast<int64_t>(n)});
    for (size_t i = 0; i < plan.alarms.size(); ++i)
        plan.events.push_back({plan.alarms[i].start_ms, EventKind::alarm_text, static_cast<int>(i), 0});
    for (size_t i = 0; i < plan.statuses.size(); ++i)
        plan.events.push_back({plan.statuses[i].time_ms, EventKind::status_text, static_cast<int>(i), 0});
    for (int64_t k = 0; k < plan.audio.blocks; ++k) plan.events.push_back({plan.audio.block_time(k), EventKind::audio, 0, k});
    // Ties in time go by rank, then by index, so an alarm's text comes before a picture taken in
    // the same millisecond, and camera 0 comes before camera 1.
    std::stable_sort(plan.events.begin(), plan.events.end(), [](const Event& a, const Event& b) {
        if (a.time_ms != b.time_ms) return a.time_ms < b.time_ms;
        if (a.kind != b.kind) return event_rank(a.kind) < event_rank(b.kind);
        return a.index < b.index;
    });
    return plan;
}

}  // namespace zefsynth
