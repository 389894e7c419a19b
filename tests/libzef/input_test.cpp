// A recording of two JPEG cameras (one stored as bare scans), an MPEG-4
// camera and an IMA ADPCM channel over four files, read through libzef the
// way the conversion engine reads it, judged by the records written and by
// libavcodec's decoders.
#include <gtest/gtest.h>

#include <map>

#include "engine_reader.h"
#include "libzef.h"
#include "recording_builder.h"
#include "support/jpeg_codec.h"

namespace libzef_test {
namespace {

// Each camera spans 29 steps of 200 ms, so its last picture lies 5800 ms after its first; the
// duration checks below rest on this, and must be revisited if either number changes.
constexpr int kPictures = 30;
constexpr int kStepMs = 200;
constexpr int kBlocks = 32;
// Three cameras of 30 pictures and 32 audio blocks make 122 packets, which at 40 a file need four
// files. The tests assert four files and three changes between them.
constexpr int kPerFile = 40;

// Builds the recording once for the whole suite. Each test opens its own input on path_ and
// compares what it reads with what builder_ remembers writing, so tests must leave both shared
// objects unchanged.
class SceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        builder_ = new RecordingBuilder(fresh_dir("scene") + "/scene_000");
        builder_->jpeg_camera(1, "Gate", 1, false, kPictures, kStartMs, kStepMs);
        // Yard differs from Gate in sampling, size and storage as bare scans, so a mix-up of the
        // two cameras' parameters shows. The offsets of 0, 20, 50 and 100 ms interleave the
        // streams instead of letting them start together.
        builder_->jpeg_camera(2, "Yard", 0, true, kPictures, kStartMs + 50, kStepMs, 80, 48);
        builder_->mpeg4_camera(3, "Lane", kPictures, 5, kStartMs + 100, kStepMs);
        builder_->audio_channel(1, 11025, kBlocks, kStartMs + 20);
        builder_->text(2, kStartMs + 1510, "Door 4 opened");
        // One alarm has a start and an end time, and comes back as two text entries.
        builder_->alarm(1, kStartMs + 2000, kStartMs + 3000, "Motion zone 2");
        path_ = new std::string(builder_->write(kPerFile));
    }
    static void TearDownTestSuite() {
        delete builder_;
        delete path_;
    }
    // The stream a record must come out in: cameras by number, then audio.
    static int stream_of(const Written& w) { return w.kind == Kind::AUDIO ? 3 : w.number - 1; }

    static RecordingBuilder* builder_;
    static std::string* path_;
};
RecordingBuilder* SceneTest::builder_ = nullptr;
std::string* SceneTest::path_ = nullptr;

TEST_F(SceneTest, EveryStreamExistsOnceOpenedWithItsCodecParameters) {
    ASSERT_EQ(builder_->files().size(), 4u);
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    EXPECT_STREQ(in->iformat->name, "libzef");
    // Must stop the test on failure, because the loop below indexes the four rows of expected by
    // stream number.
    ASSERT_EQ(in->nb_streams, 4u);
    struct Expected {
        AVMediaType type;
        AVCodecID codec;
        // The camera's number for video; for audio the channel number times 256, so channel 1
        // gives 256.
        int id;
        const char* title;
        int width, height;
        int format;
        int64_t start;
    } expected[] = {
        {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, 1, "Gate", 96, 64, AV_PIX_FMT_YUVJ420P, kStartMs},
        {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, 2, "Yard", 80, 48, AV_PIX_FMT_YUVJ422P, kStartMs + 50},
        {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, 3, "Lane", 96, 64, AV_PIX_FMT_YUV420P, kStartMs + 100},
        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_ADPCM_IMA_WAV, 256, "Audio 1", 0, 0, -1, kStartMs + 20},
    };
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        SCOPED_TRACE(i);
        const AVStream* st = in->streams[i];
        const Expected& e = expected[i];
        EXPECT_EQ(st->codecpar->codec_type, e.type);
        EXPECT_EQ(st->codecpar->codec_id, e.codec);
        EXPECT_EQ(st->id, e.id);
        const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0);
        ASSERT_NE(title, nullptr);
        EXPECT_STREQ(title->value, e.title);
        EXPECT_EQ(st->time_base.num, 1);
        // With a time base of 1/1000 the timestamps are plain milliseconds, and can be compared
        // with kStartMs without rescaling.
        EXPECT_EQ(st->time_base.den, 1000);
        EXPECT_EQ(st->start_time, e.start);
        EXPECT_GT(st->duration, 5000);
        // The audio row's sizes and format are only fillers and are not compared.
        if (e.type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(st->codecpar->width, e.width);
            EXPECT_EQ(st->codecpar->height, e.height);
            EXPECT_EQ(st->codecpar->format, e.format);
        }
    }
    const AVCodecParameters* mpeg4 = in->streams[2]->codecpar;
    // Fatal on a mismatch, since the next check reads the first four bytes of extradata.
    ASSERT_EQ(mpeg4->extradata_size, 28);
    EXPECT_EQ(Bytes(mpeg4->extradata, mpeg4->extradata + 4), (Bytes{0, 0, 1, 0xB0}));
    const AVCodecParameters* audio = in->streams[3]->codecpar;
    EXPECT_EQ(audio->sample_rate, 11025);
    EXPECT_EQ(audio->ch_layout.nb_channels, 1);
    EXPECT_EQ(audio->block_align, 1024);
    EXPECT_EQ(audio->bits_per_coded_sample, 4);
    // A mono block of 1024 bytes has a 4-byte header holding one sample, then two samples in each
    // remaining byte: 1 + 1020 * 2 = 2041.
    EXPECT_EQ(audio->frame_size, 2041);
}

TEST_F(SceneTest, PacketsAreThePicturesAndBlocksWrittenAtTheirRecordedTimes) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    int errors = 0;
    std::vector<ReadPacket> got = read_all(in.get(), &errors);
    EXPECT_EQ(errors, 0);
    std::vector<Written> want = builder_->packets();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const Written& w = want[i];
        // Comparing index by index also checks how the streams are interleaved, not just what each
        // one holds.
        EXPECT_EQ(got[i].stream, stream_of(w));
        EXPECT_EQ(got[i].pts, w.time_ms);
        EXPECT_EQ(got[i].dts, w.time_ms);
        EXPECT_EQ(got[i].key, w.key);
        if (w.kind == Kind::BARE_JPEG) {
            // The scan comes back as a whole picture, the same one it was cut from.
            std::vector<uint8_t> a, b;
            int wa, ha, wb, hb;
            ASSERT_TRUE(zef_test::decode_jpeg(got[i].data.data(), got[i].data.size(), a, wa, ha));
            ASSERT_TRUE(zef_test::decode_jpeg(w.original.data(), w.original.size(), b, wb, hb));
            // Decoded pixels are compared because the packet is a complete JPEG while the stored
            // payload is only the scan, so their bytes cannot match.
            EXPECT_EQ(a, b);
        } else {
            EXPECT_EQ(got[i].data, w.payload);
        }
        if (w.kind == Kind::AUDIO) {
            // 2041 * 1000 / 11025 is 185.1, kept as whole milliseconds.
            EXPECT_EQ(got[i].duration, 185);  // 2041 samples at 11025 Hz
        } else {
            // How long a picture shows is not known when it is read; no
            // made-up duration is filled in.
            EXPECT_EQ(got[i].duration, 0);
        }
    }
    // The loop above trusts the builder's own list; these counts check against the constants, so a
    // builder that wrote too little is noticed too.
    std::map<int, int> per_stream;
    for (const ReadPacket& p : got) ++per_stream[p.stream];
    EXPECT_EQ(per_stream[0], kPictures);
    EXPECT_EQ(per_stream[2], kPictures);
    EXPECT_EQ(per_stream[3], kBlocks);
}

// A packet shares the buffer its frame was loaded into; the frames after it
// go elsewhere while the caller still holds it, however many it holds.
TEST_F(SceneTest, PacketsHeldWhileReadingOnKeepTheirBytes) {
    InputPtr first = open_like_engine(*path_);
    ASSERT_TRUE(first);
    const std::vector<ReadPacket> freed_at_once = read_all(first.get());
    // Holding every packet leaves no buffer free for reuse, while holding every third mixes
    // released buffers with held ones.
    for (size_t every : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(every);
        InputPtr in = open_like_engine(*path_);
        ASSERT_TRUE(in);
        std::vector<AVPacket*> held;
        std::vector<size_t> held_at;
        AVPacket* pkt = av_packet_alloc();
        for (size_t i = 0; av_read_frame(in.get(), pkt) == 0; ++i) {
            if (i % every == 0) {
                // For a reference-counted packet the clone adds a reference to the same buffer and
                // copies no bytes, so later reuse of that buffer by the reader would show in the
                // clone.
                held.push_back(av_packet_clone(pkt));
                held_at.push_back(i);
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        // Division rounded up, as packet 0 is always held: 122 packets at every third give (122 +
        // 2) / 3 = 41.
        ASSERT_EQ(held.size(), (freed_at_once.size() + every - 1) / every);
        // Bytes are compared only after the whole recording has been read, when any overwriting
        // would already have happened.
        for (size_t k = 0; k < held.size(); ++k) {
            const ReadPacket& want = freed_at_once[held_at[k]];
            // av_packet_clone returns null when allocation fails, so this comes before the first
            // dereference.
            ASSERT_NE(held[k], nullptr);
            EXPECT_EQ(held[k]->pts, want.pts);
            EXPECT_EQ(Bytes(held[k]->data, held[k]->data + held[k]->size), want.data) << held_at[k];
            av_packet_free(&held[k]);
        }
    }
}

TEST_F(SceneTest, UrlIsThePartitionBeingReadAndChangesExactlyAtEachFile) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    std::vector<ReadPacket> got = read_all(in.get());
    std::vector<Written> want = builder_->packets();
    std::vector<std::string> files = builder_->files();
    ASSERT_EQ(got.size(), want.size());
    int changes = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].url, files[static_cast<size_t>(want[i].file)]);
        if (i > 0 && got[i].url != got[i - 1].url) ++changes;
    }
    // Four files read in order give three changes; a larger count would mean the url went back to
    // an earlier file.
    EXPECT_EQ(changes, 3);
}

TEST_F(SceneTest, FileListSideDataOnlyOnTheFirstPacketAndValidWhileOpen) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    std::vector<ReadPacket> got = read_all(in.get());
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].file_list);
    EXPECT_EQ(got[0].list, builder_->files());
    for (size_t i = 1; i < got.size(); ++i) EXPECT_FALSE(got[i].file_list) << i;
    // The array the side data points to is still there after the last read.
    ASSERT_NE(got[0].list_array, nullptr);
    // list holds its own strings, while list_array is the raw pointer from the side data. This
    // must run while the input is still open.
    for (size_t k = 0; k < got[0].list.size(); ++k) EXPECT_EQ(got[0].list_array[k], got[0].list[k]);
}

TEST_F(SceneTest, EveryPacketDecodesWithTheRealDecoders) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    std::vector<ReadPacket> got = read_all(in.get());
    int frames = 0;
    EXPECT_EQ(decode_all(in.get(), got, &frames), 0);
    // One frame is expected from each packet, whether it is a picture or a block of audio.
    EXPECT_EQ(frames, static_cast<int>(got.size()));
}

TEST_F(SceneTest, DurationCoversTheRunAndGrowsWithTheTimesRead) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    const AVStream* lane = in->streams[2];
    // Known at open from the files' headers, to the second.
    const int64_t last_lane = kStartMs + 100 + (kPictures - 1) * kStepMs;
    // The bound rounds the last picture's time down to a whole second and allows one second more.
    // With kStartMs on a whole second, kStartMs + 5900 becomes kStartMs + 4000.
    EXPECT_GE(lane->start_time + lane->duration, last_lane / 1000 * 1000 - 1000);
    // The packets are dropped; the call matters because reading updates the duration of the stream
    // that lane still points to.
    read_all(in.get());
    EXPECT_GE(lane->start_time + lane->duration, last_lane);
    const AVStream* audio = in->streams[3];
    // The bound is the last packet of the whole recording, not of the audio. Laid end to end, 32
    // blocks last about 5924 ms from +20, which passes Lane's last picture at +5900.
    EXPECT_GE(audio->start_time + audio->duration, builder_->packets().back().time_ms);
}

TEST_F(SceneTest, AlarmAndEventTextsAreKeptInReadingOrder) {
    InputPtr in = open_like_engine(*path_);
    ASSERT_TRUE(in);
    // Texts are collected while packets are read, so the count is taken only after reading to the
    // end.
    read_all(in.get());
    std::vector<LibzefText> texts;
    for (int i = 0, n = libzef_text_count(in.get()); i < n; ++i) {
        LibzefText t;
        ASSERT_EQ(libzef_text_at(in.get(), i, &t), 1);
        texts.push_back(t);
    }
    // The event gives one entry and the alarm two. Fatal, because the checks below index all
    // three.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].kind, LIBZEF_TEXT_RECORD);
    EXPECT_EQ(texts[0].camera, 2);
    EXPECT_EQ(texts[0].time_ms, kStartMs + 1510);
    EXPECT_STREQ(texts[0].text, "Door 4 opened");
    EXPECT_EQ(texts[1].kind, LIBZEF_TEXT_ALARM);
    EXPECT_EQ(texts[1].camera, 1);
    EXPECT_EQ(texts[1].time_ms, kStartMs + 2000);
    EXPECT_STREQ(texts[1].text, "Motion zone 2");
    EXPECT_EQ(texts[2].time_ms, kStartMs + 3000);
    EXPECT_STREQ(texts[2].text, "");
}

}  // namespace
}  // namespace libzef_test
