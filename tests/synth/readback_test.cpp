// A recording made by the maker, read back through zefReader_loadFrame, is
// exactly what the maker's report and manifest say it wrote: the run of
// files, every record's kind, stream, time, bytes and text, in order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "synth_support.h"

namespace synth_test {
namespace {

// FNV-1a over the delivered bytes, to be compared with the hash in the manifest, so both sides
// must use the same constants and the same order of xor and multiply. Unsigned overflow wraps and
// is part of the method; empty input returns the starting value.
uint64_t fnv1a64(const uint8_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Bytes the loader puts before a bare scan. The size and hash checks of such pictures both depend
// on it, so it must change together with the header the library rebuilds: a scan of 1000 bytes
// comes back as 623 + 1000 + 2 = 1625.
constexpr size_t REBUILT_HEADER = 623;

// One recording is made and read once for the whole suite and shared through static members. The
// tests only read it, so they can run in any order.
class ReadBack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        report_ = new zefsynth::Report(make_recording("readback", rich_options()));
        files_ = new std::vector<std::string>;
        // Comes last because it needs the path from the report and the file list already
        // allocated; the call fills the list and the number of files along with the frames.
        frames_ = new std::vector<Loaded>(read_back(report_->files.front().path, &n_files_, files_));
    }
    static void TearDownTestSuite() {
        delete report_;
        delete frames_;
        delete files_;
    }
    static zefsynth::Report* report_;
    static std::vector<Loaded>* frames_;
    static std::vector<std::string>* files_;
    static int n_files_;
};
zefsynth::Report* ReadBack::report_ = nullptr;
std::vector<Loaded>* ReadBack::frames_ = nullptr;
std::vector<std::string>* ReadBack::files_ = nullptr;
int ReadBack::n_files_ = 0;

TEST_F(ReadBack, TheRunOfFilesIsTheOneWritten) {
    ASSERT_TRUE(report_->ok);
    ASSERT_GE(report_->files.size(), 3u) << "a few seconds over 256 KiB files";
    // Fatal on a mismatch, since the loop below indexes the reader's list with positions from the
    // report.
    ASSERT_EQ(n_files_, static_cast<int>(report_->files.size()));
    int64_t records = 0, bytes = 0;
    for (size_t i = 0; i < report_->files.size(); ++i) {
        const zefsynth::FileReport& f = report_->files[i];
        EXPECT_EQ((*files_)[i], f.path);
        struct stat st;
        // The size on disk is compared with the report, so bytes not yet flushed or counted twice
        // would show.
        ASSERT_EQ(::stat(f.path.c_str(), &st), 0) << f.path;
        EXPECT_EQ(st.st_size, f.bytes) << f.path;
        EXPECT_LE(f.bytes, 256 << 10) << f.path;
        EXPECT_LE(f.first_ms, f.last_ms);
        if (i > 0) {
            // Equal times are allowed, because the split can fall between two records of the same
            // millisecond.
            EXPECT_LE(report_->files[i - 1].last_ms, f.first_ms);
        }
        records += f.records;
        bytes += f.bytes;
    }
    EXPECT_EQ(records, report_->records);
    EXPECT_EQ(bytes, report_->bytes);
    // Compares the last 12 characters, the length of "/rec_000.zef"; the slash makes sure it is
    // the whole file name. The next line does the same with 16.
    EXPECT_EQ(report_->files.front().path.substr(report_->files.front().path.size() - 12), "/rec_000.zef");
    EXPECT_EQ(report_->files[1].path.substr(report_->files[1].path.size() - 16), "/rec_000_001.zef");
}

TEST_F(ReadBack, EveryRecordComesBackAsTheManifestSays) {
    const auto& manifest = report_->manifest;
    ASSERT_EQ(static_cast<int64_t>(manifest.size()), report_->records);
    // Position in the delivered frames, kept apart from the manifest index because bitmaps are
    // frames without a manifest entry: a picture with 2 bitmaps moves it on by 3.
    size_t f = 0;
    for (size_t i = 0; i < manifest.size(); ++i) {
        const zefsynth::ManifestEntry& m = manifest[i];
        // Fatal, as the next line would otherwise read past the end of the frames.
        ASSERT_LT(f, frames_->size()) << "the loader ended before record " << i;
        const Loaded& got = (*frames_)[f++];
        SCOPED_TRACE("record " + std::to_string(i) + " of stream " + std::to_string(m.stream_id));
        // Whatever is neither picture nor audio is a text record and arrives as the reader's third
        // kind.
        const Kind kind = m.kind == zefsynth::RecordKind::picture ? Kind::video
                          : m.kind == zefsynth::RecordKind::audio ? Kind::audio
                                                                  : Kind::other;
        ASSERT_EQ(got.kind, kind);
        EXPECT_EQ(got.stream_id, m.stream_id);
        EXPECT_EQ(got.time_ms, m.time_ms);
        EXPECT_EQ(got.text, m.text);
        EXPECT_EQ(got.file, report_->files[static_cast<size_t>(m.file)].path);
        // Set only on the first record from a new file; the very first record of the run does not
        // count as a change.
        EXPECT_EQ(got.file_changed, i > 0 && m.file != manifest[i - 1].file);
        if (kind != Kind::other) {
            EXPECT_EQ(got.vid_format, m.vid_format);
        }
        if (m.bare_scan) {
            // The loader put the rebuilt header in front and the end of image behind.
            ASSERT_EQ(got.payload.size(), m.payload_size + REBUILT_HEADER + 2);
            EXPECT_EQ(got.payload[0], 0xFF);
            EXPECT_EQ(got.payload[1], 0xD8);
            EXPECT_EQ(got.payload.end()[-2], 0xFF);
            EXPECT_EQ(got.payload.end()[-1], 0xD9);
            // The hash covers the scan as it was written, so the rebuilt header is skipped and the
            // two end bytes are left out.
            EXPECT_EQ(fnv1a64(got.payload.data() + REBUILT_HEADER, static_cast<size_t>(m.payload_size)), m.payload_hash);
        } else {
            ASSERT_EQ(got.payload.size(), static_cast<size_t>(m.payload_size));
            EXPECT_EQ(fnv1a64(got.payload.data(), got.payload.size()), m.payload_hash);
        }
        // The bitmaps of a picture's block come next, with the picture's time.
        for (int b = 0; b < m.bitmaps; ++b) {
            // Each expected bitmap must exist before it is read; one too few anywhere ends the
            // test here instead of shifting all later comparisons.
            ASSERT_LT(f, frames_->size());
            const Loaded& bitmap = (*frames_)[f++];
            EXPECT_EQ(bitmap.kind, Kind::video);
            EXPECT_EQ(bitmap.vid_format, 101);
            EXPECT_EQ(bitmap.time_ms, m.time_ms);
            // The name is read from offset 8 on, so the payload has to be longer than that.
            ASSERT_GT(bitmap.payload.size(), 8u);
            EXPECT_EQ(std::string(bitmap.payload.begin(), bitmap.payload.begin() + 2), "P4");
            // The name runs up to the first newline, or to the end of the payload if there is
            // none.
            const std::string name(bitmap.payload.begin() + 8,
                                   std::find(bitmap.payload.begin() + 8, bitmap.payload.end(), '\n'));
            EXPECT_EQ(name.rfind("Motion ", 0), 0u) << name;
        }
    }
    // The loop stops with the manifest, so frames left over at the end are noticed only here.
    EXPECT_EQ(f, frames_->size()) << "the loader delivered frames the maker did not write";
}

TEST_F(ReadBack, TheReportCountsWhatTheManifestHolds) {
    // Tallies the manifest afresh into report structures, of which only the counts and the first
    // and last times are used, and then compares them with the maker's own totals.
    std::map<int, zefsynth::CameraReport> seen;
    int64_t blocks = 0, alarms = 0, statuses = 0;
    for (const zefsynth::ManifestEntry& m : report_->manifest) {
        if (m.kind == zefsynth::RecordKind::picture) {
            zefsynth::CameraReport& c = seen[m.stream_id];
            // The old count is tested before it is raised, so the first time is taken from a
            // camera's first picture only, while the last time moves on with each one.
            if (c.pictures++ == 0) c.first_ms = m.time_ms;
            c.last_ms = m.time_ms;
            c.key_pictures += m.key;
            c.bitmaps += m.bitmaps;
        } else if (m.kind == zefsynth::RecordKind::audio) {
            ++blocks;
        } else {
            // rfind with position 0 can match only at the start, so a text that has "Alarm:"
            // further on counts as a status. The conditional picks the counter that is raised.
            ++(m.text.rfind("Alarm:", 0) == 0 ? alarms : statuses);
        }
    }
    ASSERT_EQ(report_->cameras.size(), 5u);
    // Five streams seen and five cameras reported, with each camera looked up below, rules out
    // pictures under an unknown stream number.
    ASSERT_EQ(seen.size(), 5u);
    for (const zefsynth::CameraReport& c : report_->cameras) {
        SCOPED_TRACE("camera " + std::to_string(c.cam));
        EXPECT_GT(c.pictures, 0);
        EXPECT_EQ(seen[c.cam].pictures, c.pictures);
        EXPECT_EQ(seen[c.cam].key_pictures, c.key_pictures);
        EXPECT_EQ(seen[c.cam].bitmaps, c.bitmaps);
        EXPECT_EQ(seen[c.cam].first_ms, c.first_ms);
        EXPECT_EQ(seen[c.cam].last_ms, c.last_ms);
    }
    EXPECT_EQ(blocks, report_->audio.blocks);
    EXPECT_EQ(alarms, report_->alarm_texts);
    EXPECT_EQ(statuses, report_->status_texts);
    // Without at least one of each, the equalities above could hold as 0 == 0.
    EXPECT_GE(alarms, 1);
    EXPECT_GE(statuses, 1);
    EXPECT_GT(report_->cameras[0].bitmaps, 0);
    EXPECT_EQ(report_->start_ms, report_->manifest.front().time_ms);
    EXPECT_EQ(report_->end_ms, report_->manifest.back().time_ms);
}

TEST_F(ReadBack, CamerasAreTheFourJpegKindsAndAnMpeg4One) {
    struct Expected {
        const char* codec;
        int vid_format;
        bool bare;
    };
    // Row i belongs to camera i + 1. The first four rows pair both JPEG formats with whole and
    // bare pictures; the MPEG-4 row holds 5, the format of its key pictures, though its other
    // pictures carry 4.
    const Expected expected[5] = {
        {"mjpeg", 1, false}, {"mjpeg", 0, true}, {"mjpeg", 1, true}, {"mjpeg", 0, false}, {"mpeg4", 5, false},
    };
    for (size_t i = 0; i < 5; ++i) {
        const zefsynth::CameraReport& c = report_->cameras[i];
        EXPECT_EQ(c.cam, static_cast<int>(i) + 1);
        EXPECT_EQ(c.codec, expected[i].codec) << c.cam;
        EXPECT_EQ(c.vid_format, expected[i].vid_format) << c.cam;
        EXPECT_EQ(c.bare_scans, expected[i].bare) << c.cam;
    }
}

TEST_F(ReadBack, TimesAreThoseOfARealRecorder) {
    // A start in 2013, every camera at its own steady rate with a few
    // milliseconds of jitter, pictures of one camera never out of order.
    EXPECT_GE(report_->start_ms, 1356998400000LL);
    // The two bounds are the first milliseconds of 2013 and of 2014 in UTC; the upper one is
    // excluded.
    EXPECT_LT(report_->start_ms, 1388534400000LL);
    EXPECT_LE(report_->end_ms - report_->start_ms, 4000);
    // The last record must fall in the final half second of the four, so a recording that stops
    // early fails.
    EXPECT_GE(report_->end_ms - report_->start_ms, 3500);
    std::map<int, std::vector<int64_t>> times;
    for (const zefsynth::ManifestEntry& m : report_->manifest)
        if (m.kind == zefsynth::RecordKind::picture) times[m.stream_id].push_back(m.time_ms);
    std::vector<double> rates;
    for (const zefsynth::CameraReport& c : report_->cameras) {
        const std::vector<int64_t>& t = times[c.cam];
        ASSERT_GE(t.size(), 3u);
        const double step = 1000.0 / c.fps;
        bool jittered = false;
        for (size_t n = 1; n < t.size(); ++n) {
            EXPECT_GT(t[n], t[n - 1]) << "camera " << c.cam;
            // At 25 pictures a second the step is 40 ms, and gaps from 27 to 53 ms pass.
            EXPECT_NEAR(static_cast<double>(t[n] - t[n - 1]), step, 13.0) << "camera " << c.cam;
            // Rounding to whole milliseconds alone stays below 1: a step of 33.33 ms gives gaps of
            // 33 or 34, off by 0.33 or 0.67. A difference of 1 or more therefore needs real
            // jitter.
            jittered |= std::abs(static_cast<double>(t[n] - t[n - 1]) - step) >= 1.0;
        }
        EXPECT_TRUE(jittered) << "camera " << c.cam << " keeps an exact step";
        rates.push_back(c.fps);
    }
    // After sorting, the slowest rate is in front and the fastest at the back, so they differ as
    // soon as any two cameras do.
    std::sort(rates.begin(), rates.end());
    EXPECT_LT(rates.front(), rates.back()) << "cameras record at different rates";
}

}  // namespace
}  // namespace synth_test
