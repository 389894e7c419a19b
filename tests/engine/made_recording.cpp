/*
 * Makes a synthetic recording once, picks the partition file to convert from, and works out what a
 * conversion should keep of it. Two sources are joined: the frame loader gives the bytes and times
 * of the pictures, the maker's manifest gives their key flags and the audio times. Both are
 * limited to the files from the chosen one on, so their counts can be checked against each other.
 * Any failure leaves the camera list empty, which ConversionRecording reports to every caller.
 */
#include "made_recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavutil/md5.h>
}

#include "libzef/engine_reader.h"
#include "media_tools.h"
#include "synth.h"

namespace engine_test {

namespace {

MadeRecording Make() {
    MadeRecording made;
    zefsynth::Options o;
    std::filesystem::create_directories(TempPath("made"));
    o.base = TempPath("made") + "/rec_000";
    o.cameras = 3;
    o.mpeg4 = true;
    o.audio = true;
    o.seconds = 6;
    o.fps = 10;
    // 524288 bytes a file, small enough to split the run: the search below needs a later file with
    // at least one more after it.
    o.partition_bytes = 512 << 10;
    zefsynth::Report report;
    if (!zefsynth::write_recording(o, report)) {
        ADD_FAILURE() << "the recording maker failed: " << report.error;
        return made;
    }
    const int mpeg4 = report.cameras.back().cam;
    // The first later file whose first MPEG-4 picture is a predicted one.
    int start = -1;
    // Marks the files whose first MPEG-4 picture has been judged; later pictures of the same file
    // are skipped. If file 1 opens on a key picture and file 2 on a predicted one, start becomes
    // 2.
    std::vector<bool> seenIn(report.files.size(), false);
    for (const zefsynth::ManifestEntry& e : report.manifest) {
        if (e.kind != zefsynth::RecordKind::picture || e.stream_id != mpeg4 || seenIn[e.file]) continue;
        seenIn[e.file] = true;
        if (e.file > 0 && !e.key && start < 0) start = e.file;
    }
    // The test for a negative start must come first, because the subtraction is unsigned. With
    // five files a start of 3 leaves two and passes; a start of 4 leaves one and fails.
    if (start < 0 || report.files.size() - start < 2) {
        ADD_FAILURE() << "no later file of the run starts the MPEG-4 camera on a predicted picture";
        return made;
    }
    made.input = report.files[start].path;
    for (size_t f = start; f < report.files.size(); ++f) made.files.push_back(report.files[f].path);

    const std::vector<libzef_test::LoaderFrame> frames = libzef_test::loader_frames(made.input);
    made.packets = static_cast<int>(frames.size());
    for (const zefsynth::CameraReport& c : report.cameras) {
        RecordedCamera cam{c.cam, c.title, c.codec, c.bare_scans, {}, {}};
        std::vector<bool> keys;
        for (const zefsynth::ManifestEntry& e : report.manifest)
            if (e.kind == zefsynth::RecordKind::picture && e.stream_id == c.cam && e.file >= start) keys.push_back(e.key);
        // The loader's frames carry no key flag into this list; false only holds the place until
        // the flags are paired below.
        for (const libzef_test::LoaderFrame& f : frames)
            if (f.stream_id == c.cam) cam.pictures.push_back({f.time_ms, false, f.data});
        // Flags and pictures are paired by position, so one missing picture would shift every flag
        // after it. An empty recording is returned, not the partly filled one, whose earlier
        // cameras would get past the caller's check for an empty list.
        if (keys.size() != cam.pictures.size()) {
            ADD_FAILURE() << "camera " << c.cam << ": the loader delivers " << cam.pictures.size()
                          << " pictures, the maker wrote " << keys.size();
            return MadeRecording{};
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            cam.pictures[k].key = keys[k];
            // Once one key picture is in, all that follow are taken: flags 0, 0, 1, 0, 1 put
            // pictures 2, 3 and 4 in written.
            if (!cam.written.empty() || keys[k]) cam.written.push_back(cam.pictures[k]);
        }
        made.cameras.push_back(cam);
    }
    int64_t firstAudio = -1, lastAudioEnd = 0;
    for (const zefsynth::ManifestEntry& e : report.manifest) {
        if (e.kind != zefsynth::RecordKind::audio || e.file < start) continue;
        if (firstAudio < 0) firstAudio = e.time_ms;
        // The end of a block is its start plus its length in whole milliseconds: 505 samples at
        // 8000 Hz would add 63. The 64-bit factor keeps the product from overflowing an int.
        lastAudioEnd = e.time_ms + int64_t{report.audio.samples_per_block} * 1000 / report.audio.sample_rate;
    }
    made.audioSeconds = (lastAudioEnd - firstAudio) / 1000.0;
    made.audioRate = report.audio.sample_rate;
    return made;
}

}  // namespace

const MadeRecording& ConversionRecording() {
    static const MadeRecording made = Make();
    // Outside the static's initialisation, so a failed recording fails each test that asks for it,
    // not just the first.
    if (made.cameras.empty()) ADD_FAILURE() << "no recording to convert";
    return made;
}

std::string Md5(const std::vector<uint8_t>& bytes) {
    uint8_t sum[16];
    av_md5_sum(sum, bytes.data(), static_cast<int>(bytes.size()));
    char hex[33];
    // Each call writes two digits and a zero, which the next pair overwrites; the last zero lands
    // in hex[32].
    for (int k = 0; k < 16; ++k) std::snprintf(hex + 2 * k, 3, "%02x", sum[k]);
    return hex;
}

}  // namespace engine_test
