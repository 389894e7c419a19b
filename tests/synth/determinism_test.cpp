// The same options give the same bytes, whatever the number of encoding
// threads; another seed gives another recording; reused pictures repeat.
#include <gtest/gtest.h>

#include <map>

#include "synth_support.h"

namespace synth_test {
namespace {

// Shortens the shared options to two seconds of recording. The tests below change single fields of
// the result, so a difference between two runs comes from that field alone.
zefsynth::Options small_options() {
    zefsynth::Options o = rich_options();
    o.seconds = 2;
    return o;
}

// Reads the files from disk in the order the report lists them, so equal positions in two results
// are the same file of the run.
std::vector<Bytes> contents(const zefsynth::Report& r) {
    std::vector<Bytes> files;
    for (const zefsynth::FileReport& f : r.files) files.push_back(read_file(f.path));
    return files;
}

TEST(Determinism, SameOptionsGiveIdenticalFilesWhateverTheThreads) {
    zefsynth::Options o = small_options();
    o.threads = 1;
    const zefsynth::Report one = make_recording("same_1", o);
    o.threads = 7;
    const zefsynth::Report seven = make_recording("same_7", o);
    ASSERT_TRUE(one.ok && seven.ok);
    // With two files or more, the comparison also covers where the recording is split, not just
    // the coding of its pictures.
    ASSERT_GE(one.files.size(), 2u);
    const std::vector<Bytes> a = contents(one), b = contents(seven);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Two empty files would compare equal, so the size is checked as well.
        EXPECT_GT(a[i].size(), 0u);
        EXPECT_TRUE(a[i] == b[i]) << "file " << i << " differs";
    }
}

TEST(Determinism, AnotherSeedGivesAnotherRecording) {
    zefsynth::Options o = small_options();
    const zefsynth::Report first = make_recording("seed_7", o);
    o.seed = 8;
    const zefsynth::Report second = make_recording("seed_8", o);
    ASSERT_TRUE(first.ok && second.ok);
    // The seed decides the start date too, so both the times and the bytes must differ.
    EXPECT_NE(first.start_ms, second.start_ms);
    EXPECT_FALSE(contents(first).front() == contents(second).front());
    // The start time given instead of the seed's date is kept.
    o.start_ms = 1400000000123LL;
    const zefsynth::Report given = make_recording("seed_given_start", o);
    ASSERT_TRUE(given.ok);
    // The reported start is the time of the first record, which may come a little after the
    // requested time: 0 to 249 ms later is accepted.
    EXPECT_GE(given.start_ms, o.start_ms);
    EXPECT_LT(given.start_ms, o.start_ms + 250);
}

TEST(Determinism, ReusedPicturesRepeatInTurnAndStillDecode) {
    zefsynth::Options o = small_options();
    o.seconds = 3;  // enough pictures of the slowest camera to see them repeat
    o.reuse_pictures = 3;
    const zefsynth::Report r = make_recording("reuse", o);
    ASSERT_TRUE(r.ok);
    std::map<int, std::vector<uint64_t>> hashes;
    // Hashes are gathered per camera in manifest order, so index n is that camera's n-th picture.
    for (const zefsynth::ManifestEntry& m : r.manifest)
        if (m.kind == zefsynth::RecordKind::picture) hashes[m.stream_id].push_back(m.payload_hash);
    for (const zefsynth::CameraReport& c : r.cameras) {
        const std::vector<uint64_t>& h = hashes[c.cam];
        // JPEG cameras repeat their first 3 pictures, the MPEG-4 camera its
        // first group of pictures.
        const size_t period = c.codec == "mpeg4" ? static_cast<size_t>(c.gop) : 3;
        // With a period of 3 this asks for at least 5 pictures, so the loop below compares 0 with
        // 3 and 1 with 4.
        ASSERT_GT(h.size(), period + 1) << "camera " << c.cam;
        for (size_t n = 0; n + period < h.size(); ++n)
            EXPECT_EQ(h[n], h[n + period]) << "camera " << c.cam << " picture " << n;
        // Neighbours within the first period must differ; otherwise one picture repeated
        // throughout would pass the loop above.
        for (size_t n = 1; n < period; ++n) EXPECT_NE(h[n - 1], h[n]) << "camera " << c.cam << " picture " << n;
    }
    int jpegs = 0;
    std::vector<Bytes> mpeg4;
    for (const Loaded& f : read_back(r.files.front().path)) {
        if (f.kind != Kind::video) continue;
        if (f.vid_format == 0 || f.vid_format == 1) {
            int w = 0, h = 0, v = 0;
            EXPECT_TRUE(decode_jpeg(f.payload, w, h, v));
            ++jpegs;
        } else if (f.vid_format == 4 || f.vid_format == 5) {
            mpeg4.push_back(f.vid_format == 5 ? with_start_of_sequence(f) : f.payload);
        }
    }
    EXPECT_GT(jpegs, 20);
    const Mpeg4Result decoded = decode_mpeg4(mpeg4);
    EXPECT_EQ(decoded.errors, 0);
    // One decoded size per stored picture shows that the jump from the end of a repeated group
    // back to its start loses none.
    EXPECT_EQ(decoded.sizes.size(), mpeg4.size());
    EXPECT_EQ(static_cast<int64_t>(mpeg4.size()), r.cameras.back().pictures);
}

}  // namespace
}  // namespace synth_test
