// A realistic recording from the recording maker (JPEG cameras in both
// samplings, some stored as bare scans, an MPEG-4 camera, IMA ADPCM audio,
// alarm and status texts, bitmap blocks, several files) read through libzef
// as the engine reads it, judged against the maker's manifest and the real
// decoders.
#include <gtest/gtest.h>

#include <map>

#include "engine_reader.h"
#include "libzef.h"
#include "recording_builder.h"
#include "synth.h"

namespace libzef_test {
namespace {

class SynthRecordingTest : public ::testing::TestWithParam<int> {};

TEST_P(SynthRecordingTest, PacketsMatchTheMakersManifestAndDecode) {
    zefsynth::Options o;
    o.base = fresh_dir("synth") + "/synth_000";
    o.cameras = 4;
    o.seconds = 6;
    o.fps = 8;
    o.audio = true;
    o.audio_rate = GetParam();
    o.mpeg4 = true;
    o.partition_bytes = 256 << 10;
    o.seed = 7;
    zefsynth::Report report;
    ASSERT_TRUE(zefsynth::write_recording(o, report)) << report.error;
    ASSERT_GE(report.files.size(), 3u);

    InputPtr in = open_like_engine(report.files[0].path);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->nb_streams, report.cameras.size() + 1);
    std::map<int, int> stream_of_id;
    for (unsigned i = 0; i < in->nb_streams; ++i) stream_of_id[in->streams[i]->id] = static_cast<int>(i);
    for (const zefsynth::CameraReport& cam : report.cameras) {
        ASSERT_EQ(stream_of_id.count(cam.cam), 1u) << cam.cam;
        const AVStream* st = in->streams[stream_of_id[cam.cam]];
        EXPECT_STREQ(avcodec_get_name(st->codecpar->codec_id), cam.codec.c_str());
        EXPECT_EQ(st->codecpar->width, cam.width);
        EXPECT_EQ(st->codecpar->height, cam.height);
        EXPECT_EQ(av_dict_get(st->metadata, "title", nullptr, 0)->value, cam.title);
        EXPECT_EQ(st->start_time, cam.first_ms);
    }
    const AVStream* audio = in->streams[stream_of_id.at(report.audio.channel * 256)];
    EXPECT_EQ(audio->codecpar->sample_rate, report.audio.sample_rate);
    EXPECT_EQ(audio->codecpar->block_align, report.audio.block_align);
    EXPECT_EQ(audio->codecpar->frame_size, report.audio.samples_per_block);

    const std::vector<LoaderFrame> reference = loader_frames(report.files[0].path);
    ASSERT_EQ(reference.size(), report.manifest.size() - static_cast<size_t>(report.alarm_texts + report.status_texts));
    int errors = 0;
    std::vector<ReadPacket> got = read_all(in.get(), &errors);
    EXPECT_EQ(errors, 0);
    std::vector<const zefsynth::ManifestEntry*> want;
    for (const zefsynth::ManifestEntry& e : report.manifest)
        if (e.kind != zefsynth::RecordKind::text) want.push_back(&e);
    ASSERT_EQ(got.size(), want.size());
    int list_packets = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const zefsynth::ManifestEntry& e = *want[i];
        EXPECT_EQ(got[i].stream, stream_of_id[e.stream_id]);
        EXPECT_EQ(got[i].pts, e.time_ms);
        EXPECT_EQ(got[i].key, e.kind == zefsynth::RecordKind::audio || e.key);
        EXPECT_EQ(got[i].url, report.files[static_cast<size_t>(e.file)].path);
        // Exactly the bytes the library's loader delivers for the record.
        ASSERT_LT(i, reference.size());
        EXPECT_EQ(got[i].data, reference[i].data);
        // (The loader ends a JPEG comment with a NUL in place, so a picture
        // with a comment differs from the stored one in that byte.)
        if (e.bare_scan) {
            EXPECT_EQ(got[i].data.size(), static_cast<size_t>(e.payload_size) + 623 + 2);
        }
        list_packets += got[i].file_list;
    }
    EXPECT_EQ(list_packets, 1);
    int frames = 0;
    EXPECT_EQ(decode_all(in.get(), got, &frames), 0);
    EXPECT_EQ(frames, static_cast<int>(got.size()));
    EXPECT_EQ(libzef_text_count(in.get()) > 0, report.alarm_texts + report.status_texts > 0);
}

INSTANTIATE_TEST_SUITE_P(AudioRates, SynthRecordingTest, ::testing::Values(8000, 22050, 44100));

}  // namespace
}  // namespace libzef_test
