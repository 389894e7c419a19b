// The libzef output: recordings written from other containers and from
// recordings, read back through the library and libzef.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavutil/time.h>
}

#include "engine_reader.h"
#include "libzef.h"
#include "recording_builder.h"
#include "support/file_size_limit.h"
#include "support/jpeg_codec.h"
#include "synth.h"

namespace libzef_test {
namespace {

struct OutputClose {
    void operator()(AVFormatContext* s) const { avformat_free_context(s); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputClose>;

// An output context for `path` with the muxer the seam chooses for it.
OutputPtr make_output(const std::string& path, const char* format = nullptr) {
    const AVOutputFormat* muxer = libzef_guess_format(format, path.c_str(), nullptr);
    EXPECT_NE(muxer, nullptr);
    AVFormatContext* s = nullptr;
    EXPECT_EQ(avformat_alloc_output_context2(&s, muxer, nullptr, path.c_str()), 0);
    return OutputPtr(s);
}

// A stream of `width` x `height` JPEG pictures in `out`.
AVStream* add_mjpeg_stream(AVFormatContext* out, int width, int height) {
    AVStream* st = avformat_new_stream(out, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    st->codecpar->width = width;
    st->codecpar->height = height;
    return st;
}

// Copies every stream of `in_path` into `out_path` packet by packet, with
// the packets' flags cleared as the engine's copies are; returns the packets
// written.
int remux(const std::string& in_path, const std::string& out_path, const char* creation_time = nullptr) {
    InputPtr in = open_like_engine(in_path);
    EXPECT_TRUE(in);
    if (!in) return -1;
    OutputPtr out = make_output(out_path);
    if (creation_time) av_dict_set(&out->metadata, "creation_time", creation_time, 0);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* st = avformat_new_stream(out.get(), nullptr);
        avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar);
        st->codecpar->codec_tag = 0;
        av_dict_copy(&st->metadata, in->streams[i]->metadata, 0);
        st->id = static_cast<int>(i);
        st->time_base = in->streams[i]->time_base;
    }
    EXPECT_GE(avformat_write_header(out.get(), nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    int written = 0;
    while (av_read_frame(in.get(), pkt) == 0) {
        AVStream* from = in->streams[pkt->stream_index];
        AVStream* to = out->streams[pkt->stream_index];
        av_packet_rescale_ts(pkt, from->time_base, to->time_base);
        pkt->flags = 0;
        EXPECT_EQ(av_write_frame(out.get(), pkt), 0);
        ++written;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    EXPECT_EQ(av_write_trailer(out.get()), 0);
    return written;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TEST(GuessTest, TheSeamChoosesLibzefByNameOrZefPathAndLibavformatOtherwise) {
    EXPECT_EQ(libzef_guess_format("libzef", nullptr, nullptr), &libzef_muxer);
    EXPECT_EQ(libzef_guess_format("libzef", "out.avi", nullptr), &libzef_muxer);
    EXPECT_EQ(libzef_guess_format(nullptr, "out.ZEF", nullptr), &libzef_muxer);
    EXPECT_EQ(libzef_guess_format("", "dir/out.zef", nullptr), &libzef_muxer);
    EXPECT_STREQ(libzef_guess_format("avi", "out.zef", nullptr)->name, "avi");
    EXPECT_STREQ(libzef_guess_format(nullptr, "out.mp4", nullptr)->name, "mp4");
    EXPECT_EQ(libzef_guess_format(nullptr, "out.unknown-extension", nullptr), nullptr);
}

// JPEG files made here, put into an MJPEG AVI by the real ffmpeg, written
// to a recording by libzef and read back: the same pictures, byte for byte,
// at times counted from the input's creation time.
TEST(FfmpegAviTest, AnMjpegAviFromFfmpegBecomesARecordingOfTheSamePictures) {
    std::string dir = fresh_dir("avi");
    std::vector<Bytes> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(zef_test::encode_test_jpeg(160, 120, 60, i % 2, static_cast<unsigned>(i)));
        char name[64];
        std::snprintf(name, sizeof name, "/pic_%03d.jpg", i);
        std::ofstream(dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(pictures.back().data()), static_cast<std::streamsize>(pictures.back().size()));
    }
    std::string command = std::string(ZEF_FFMPEG) + " -nostdin -loglevel error -y -framerate 5 -i " + dir +
                          "/pic_%03d.jpg -c:v copy " + dir + "/pictures.avi";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(remux(dir + "/pictures.avi", dir + "/from_avi_000.zef", "2024-03-01T10:00:00.000000Z"), 12);

    InputPtr in = open_like_engine(dir + "/from_avi_000.zef");
    ASSERT_TRUE(in);
    ASSERT_EQ(in->nb_streams, 1u);
    EXPECT_EQ(in->streams[0]->codecpar->codec_id, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(in->streams[0]->codecpar->width, 160);
    std::vector<ReadPacket> got = read_all(in.get());
    ASSERT_EQ(got.size(), pictures.size());
    const int64_t start = 1709287200000LL;  // 2024-03-01 10:00:00 UTC
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].data, pictures[i]) << i;
        EXPECT_EQ(got[i].pts, start + static_cast<int64_t>(i) * 200) << i;
    }
    int frames = 0;
    EXPECT_EQ(decode_all(in.get(), got, &frames), 0);
    EXPECT_EQ(frames, 12);
    // Each picture header says the picture's camera, sampling and size.
    std::vector<LoaderFrame> headers = loader_frames(dir + "/from_avi_000.zef");
    ASSERT_EQ(headers.size(), pictures.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(headers[i].stream_id, 1);
        EXPECT_EQ(headers[i].title, "Camera 1");
        EXPECT_EQ(headers[i].vid_format, static_cast<int>(i % 2));  // 4:2:2, then 4:2:0
        EXPECT_EQ(headers[i].width, 160);
        EXPECT_EQ(headers[i].height, 120);
    }
}

TEST(RelativeTimesTest, WithoutACreationTimeRelativeTimesStartNow) {
    std::string dir = fresh_dir("relative");
    RecordingBuilder b(dir + "/src_000");
    b.jpeg_camera(1, "Gate", 1, false, 3, kStartMs, 100);
    std::string src = b.write();
    // An MJPEG AVI of the recording's pictures (relative times from 0).
    {
        InputPtr in = open_like_engine(src);
        ASSERT_TRUE(in);
        OutputPtr avi = make_output(dir + "/rel.avi");
        AVStream* st = avformat_new_stream(avi.get(), nullptr);
        avcodec_parameters_copy(st->codecpar, in->streams[0]->codecpar);
        st->time_base = AVRational{1, 10};
        ASSERT_EQ(avio_open(&avi->pb, (dir + "/rel.avi").c_str(), AVIO_FLAG_WRITE), 0);
        ASSERT_GE(avformat_write_header(avi.get(), nullptr), 0);
        AVPacket* pkt = av_packet_alloc();
        for (int64_t n = 0; av_read_frame(in.get(), pkt) == 0; ++n) {
            pkt->pts = pkt->dts = n;
            pkt->duration = 1;
            pkt->stream_index = 0;
            ASSERT_EQ(av_write_frame(avi.get(), pkt), 0);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        av_write_trailer(avi.get());
        avio_closep(&avi->pb);
    }
    const int64_t before = av_gettime() / 1000;
    ASSERT_EQ(remux(dir + "/rel.avi", dir + "/rel_000.zef"), 3);
    const int64_t after = av_gettime() / 1000;
    InputPtr in = open_like_engine(dir + "/rel_000.zef");
    ASSERT_TRUE(in);
    std::vector<ReadPacket> got = read_all(in.get());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_GE(got[0].pts, before);
    EXPECT_LE(got[0].pts, after);
    EXPECT_EQ(got[1].pts - got[0].pts, 100);
    EXPECT_EQ(got[2].pts - got[0].pts, 200);
}

// A recording copied stream by stream into a new one keeps every picture's
// bytes, its time to the millisecond, its camera and the camera titles, and
// every audio block.
TEST(ZefToZefTest, AStreamCopyKeepsPicturesTimesCamerasAndTitlesExactly) {
    zefsynth::Options o;
    o.base = fresh_dir("zef2zef") + "/synth_000";
    o.cameras = 3;
    o.seconds = 5;
    o.fps = 8;
    o.audio = true;
    o.audio_rate = 16000;
    o.mpeg4 = true;
    o.partition_bytes = 256 << 10;
    o.seed = 11;
    zefsynth::Report report;
    ASSERT_TRUE(zefsynth::write_recording(o, report)) << report.error;
    ASSERT_GE(report.files.size(), 2u);
    const std::string out = o.base.substr(0, o.base.rfind('/')) + "/copy_000.zef";
    ASSERT_GT(remux(report.files[0].path, out), 0);

    std::vector<LoaderFrame> want = loader_frames(report.files[0].path);
    std::vector<LoaderFrame> got = loader_frames(out);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].stream_id, want[i].stream_id);
        EXPECT_EQ(got[i].time_ms, want[i].time_ms);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].data, want[i].data);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].height, want[i].height);
        // JPEG sampling kept; MPEG-4 key pictures (5 or 3) stay key pictures
        // (3), predicted ones (4 or 2) predicted (2).
        if (want[i].vid_format == 0 || want[i].vid_format == 1) {
            EXPECT_EQ(got[i].vid_format, want[i].vid_format);
        }
        if (want[i].vid_format == 3 || want[i].vid_format == 5) {
            EXPECT_EQ(got[i].vid_format, 3);
        }
        if (want[i].vid_format == 2 || want[i].vid_format == 4) {
            EXPECT_EQ(got[i].vid_format, 2);
        }
    }
    // The copy reads back through libzef with the same streams and decodes.
    InputPtr in = open_like_engine(out);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->nb_streams, 4u);
    EXPECT_EQ(in->streams[3]->codecpar->sample_rate, 16000);
    std::vector<ReadPacket> packets = read_all(in.get());
    int frames = 0;
    EXPECT_EQ(decode_all(in.get(), packets, &frames), 0);
    EXPECT_EQ(frames, static_cast<int>(packets.size()));
}

// Stream parameters only: the header decides.
struct RefusalCase {
    AVMediaType type;
    AVCodecID codec;
    int channels;
    const char* why;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, OtherCodecsAreRefusedAtTheHeaderWithAClearMessage) {
    const RefusalCase c = GetParam();
    std::string dir = fresh_dir("refuse");
    OutputPtr out = make_output(dir + "/refused_000.zef");
    add_mjpeg_stream(out.get(), 64, 48);
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    st->codecpar->codec_type = c.type;
    st->codecpar->codec_id = c.codec;
    if (c.type == AVMEDIA_TYPE_AUDIO) {
        av_channel_layout_default(&st->codecpar->ch_layout, c.channels);
        st->codecpar->sample_rate = 8000;
        st->codecpar->block_align = 256;
    } else {
        st->codecpar->width = 64;
        st->codecpar->height = 48;
    }
    AvLogCapture log;
    EXPECT_EQ(avformat_write_header(out.get(), nullptr), AVERROR(EINVAL));
    EXPECT_EQ(log.count_containing("stream 1 ("), 1);
    EXPECT_EQ(log.count_containing(c.why), 1);
    EXPECT_FALSE(exists(dir + "/refused_000.zef"));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RefusalTest,
    ::testing::Values(RefusalCase{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, 0, "a recording holds JPEG (mjpeg) and MPEG-4"},
                      RefusalCase{AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE, 1, "IMA ADPCM (adpcm_ima_wav) audio"},
                      RefusalCase{AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_ADPCM_IMA_WAV, 2, "is mono"}));

// Writes one packet per made-up stream straight to the muxer and returns
// the frames of the recording written.
struct Made {
    AVMediaType type;
    const char* number;  // "camera"/"channel" metadata, or null
    int id;
};

std::vector<LoaderFrame> write_made_streams(const std::string& path, const std::vector<Made>& made) {
    OutputPtr out = make_output(path);
    for (const Made& m : made) {
        AVStream* st = avformat_new_stream(out.get(), nullptr);
        const bool audio = m.type == AVMEDIA_TYPE_AUDIO;
        st->codecpar->codec_type = m.type;
        st->codecpar->codec_id = audio ? AV_CODEC_ID_ADPCM_IMA_WAV : AV_CODEC_ID_MJPEG;
        st->id = m.id;
        if (m.number) av_dict_set(&st->metadata, audio ? "channel" : "camera", m.number, 0);
        if (audio) {
            av_channel_layout_default(&st->codecpar->ch_layout, 1);
            st->codecpar->sample_rate = 8000;
            st->codecpar->block_align = 256;
        } else {
            // Not the pictures' size: a picture's header takes its own.
            st->codecpar->width = 32;
            st->codecpar->height = 24;
        }
    }
    EXPECT_EQ(avformat_write_header(out.get(), nullptr), 0);
    for (unsigned i = 0; i < out->nb_streams; ++i) EXPECT_EQ(out->streams[i]->time_base.den, 1000);
    Bytes jpeg = zef_test::encode_test_jpeg(64, 48, 50, 1, 3);
    Bytes blocks(3 * 256, 0);  // one packet of three IMA ADPCM blocks
    AVPacket* pkt = av_packet_alloc();
    for (unsigned i = 0; i < out->nb_streams; ++i) {
        const Bytes& payload = made[i].type == AVMEDIA_TYPE_AUDIO ? blocks : jpeg;
        EXPECT_EQ(av_new_packet(pkt, static_cast<int>(payload.size())), 0);
        std::memcpy(pkt->data, payload.data(), payload.size());
        pkt->stream_index = static_cast<int>(i);
        pkt->pts = pkt->dts = kStartMs + 10 * i;
        EXPECT_EQ(av_write_frame(out.get(), pkt), 0);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    EXPECT_EQ(av_write_trailer(out.get()), 0);
    return loader_frames(path);
}

struct CameraCase {
    std::vector<Made> video;
    std::vector<int32_t> cameras;  // in stream order
};

class CameraMappingTest : public ::testing::TestWithParam<CameraCase> {};

// A stream's camera is its "camera" metadata, else its id when the ids are
// camera numbers, else the lowest free number in stream order.
TEST_P(CameraMappingTest, CamerasComeFromMetadataThenIdThenInOrder) {
    const CameraCase c = GetParam();
    std::vector<LoaderFrame> got = write_made_streams(fresh_dir("mapping") + "/map_000.zef", c.video);
    ASSERT_EQ(got.size(), c.cameras.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].stream_id, c.cameras[i]) << i;
        EXPECT_EQ(got[i].title, "Camera " + std::to_string(c.cameras[i])) << i;
        EXPECT_EQ(got[i].width, 64) << i;
        EXPECT_EQ(got[i].height, 48) << i;
    }
}

constexpr AVMediaType kVideo = AVMEDIA_TYPE_VIDEO;

INSTANTIATE_TEST_SUITE_P(
    Numbers, CameraMappingTest,
    ::testing::Values(
        // Ids counted from 0, as AVI inputs and the engine's outputs have them.
        CameraCase{{{kVideo, nullptr, 0}, {kVideo, nullptr, 1}, {kVideo, nullptr, 2}}, {1, 2, 3}},
        // Ids that are camera numbers (a recording's streams, MP4 tracks).
        CameraCase{{{kVideo, nullptr, 4}, {kVideo, nullptr, 2}}, {4, 2}},
        // Metadata first; a number taken falls back to the id.
        CameraCase{{{kVideo, "7", 1}, {kVideo, nullptr, 2}, {kVideo, "7", 3}}, {7, 2, 3}},
        // Ids alike are no camera numbers.
        CameraCase{{{kVideo, nullptr, 5}, {kVideo, "5", 5}}, {1, 5}}));

TEST(AudioChannelTest, AnAudioPacketOfSeveralBlocksBecomesOneRecordPerBlock) {
    std::vector<LoaderFrame> got = write_made_streams(fresh_dir("channels") + "/chan_000.zef",
                                                      {{kVideo, nullptr, 0}, {AVMEDIA_TYPE_AUDIO, "2", 0}});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].stream_id, 1);
    // The audio packet became three blocks of channel 2 at the times of
    // their first samples.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got[1 + k].stream_id, 512);
        EXPECT_EQ(got[1 + k].data.size(), 256u);
        EXPECT_EQ(got[1 + k].time_ms, kStartMs + 10 + (k * 505 * 1000 + 4000) / 8000);
    }
}

// A file size limit that comes after the pictures were written: the last
// file's index cannot be written whole, and the trailer says so (the
// conversion engine counts it as an error of the conversion).
TEST(TrailerTest, ALastFileThatCannotBeFinishedFailsTheTrailer) {
    std::string dir = fresh_dir("trailer");
    OutputPtr out = make_output(dir + "/cut_000.zef");
    add_mjpeg_stream(out.get(), 64, 48);
    ASSERT_EQ(avformat_write_header(out.get(), nullptr), 0);
    const Bytes jpeg = zef_test::encode_test_jpeg(64, 48, 50, 1, 5);
    AVPacket* pkt = av_packet_alloc();
    int64_t records_end = 28 + 2 * 12 + 160;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(av_new_packet(pkt, static_cast<int>(jpeg.size())), 0);
        std::memcpy(pkt->data, jpeg.data(), jpeg.size());
        pkt->pts = pkt->dts = kStartMs + 100 * i;
        ASSERT_EQ(av_write_frame(out.get(), pkt), 0);
        av_packet_unref(pkt);
        records_end += static_cast<int64_t>(sizeof(PicHeader) + jpeg.size());
    }
    av_packet_free(&pkt);

    AvLogCapture log;
    int trailer = 0;
    {
        zef_test::FileSizeLimit limit;
        ASSERT_TRUE(limit.limit_to(static_cast<rlim_t>(records_end + 8)));  // the index header is cut short
        trailer = av_write_trailer(out.get());
    }
    EXPECT_EQ(trailer, AVERROR(EIO));
    EXPECT_EQ(log.count_containing("could not be finished"), 1);
}

// MPEG-4 as MP4 files keep it: stream headers in extradata, key pictures
// without them, packets without flags. Key pictures are found from their
// coding type and get the headers, so the recording decodes on its own.
TEST(Mpeg4OutputTest, KeyPicturesAreFoundAndGetTheStreamsHeaders) {
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    ASSERT_NE(codec, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = 96;
    enc->height = 64;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 25};
    enc->gop_size = 4;
    enc->max_b_frames = 0;
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_EQ(avcodec_open2(enc, codec, nullptr), 0);
    ASSERT_GT(enc->extradata_size, 0);
    const Bytes headers(enc->extradata, enc->extradata + enc->extradata_size);

    std::string dir = fresh_dir("mpeg4out");
    OutputPtr out = make_output(dir + "/lane_000.zef");
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(st->codecpar, enc);
    ASSERT_EQ(avformat_write_header(out.get(), nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = 96;
    frame->height = 64;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    AVPacket* pkt = av_packet_alloc();
    std::vector<bool> keys;
    for (int i = 0; i <= 10; ++i) {
        if (i < 10) {
            av_frame_make_writable(frame);
            for (int y = 0; y < 64; ++y) std::memset(frame->data[0] + y * frame->linesize[0], (y + 9 * i) & 0xFF, 96);
            frame->pts = i;
        }
        ASSERT_EQ(avcodec_send_frame(enc, i < 10 ? frame : nullptr), 0);
        while (avcodec_receive_packet(enc, pkt) == 0) {
            keys.push_back((pkt->flags & AV_PKT_FLAG_KEY) != 0);
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->flags = 0;
            pkt->stream_index = 0;
            ASSERT_EQ(av_write_frame(out.get(), pkt), 0);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    ASSERT_EQ(av_write_trailer(out.get()), 0);

    InputPtr in = open_like_engine(dir + "/lane_000.zef");
    ASSERT_TRUE(in);
    std::vector<ReadPacket> got = read_all(in.get());
    ASSERT_EQ(got.size(), keys.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, keys[i]) << i;
        // Key pictures carry the stream's own headers in front.
        if (keys[i]) {
            EXPECT_EQ(Bytes(got[i].data.begin(), got[i].data.begin() + headers.size()), headers) << i;
        }
    }
    int frames = 0;
    EXPECT_EQ(decode_all(in.get(), got, &frames), 0);
    EXPECT_EQ(frames, 10);
}

// A run of several files needs a number in its first file's name for
// readers to find the files after it.
TEST(NamingTest, ARunWrittenUnderANameWithoutANumberIsNumbered) {
    std::string dir = fresh_dir("naming");
    OutputPtr out = make_output(dir + "/tiny.zef");
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_ADPCM_IMA_WAV;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
    st->codecpar->sample_rate = 8000;
    st->codecpar->block_align = 5;
    ASSERT_EQ(avformat_write_header(out.get(), nullptr), 0);
    // More blocks than one file's index holds (100000 records).
    constexpr int kBlocks = 100050;
    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < kBlocks; ++i) {
        ASSERT_EQ(av_new_packet(pkt, 5), 0);
        std::memset(pkt->data, 0, 5);
        pkt->pts = pkt->dts = kStartMs + i;
        ASSERT_EQ(av_write_frame(out.get(), pkt), 0);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    AvLogCapture log;
    ASSERT_EQ(av_write_trailer(out.get()), 0);
    EXPECT_FALSE(exists(dir + "/tiny.zef"));
    EXPECT_TRUE(exists(dir + "/tiny_000.zef"));
    EXPECT_TRUE(exists(dir + "/tiny_000_001.zef"));
    EXPECT_EQ(log.count_containing("kept as " + dir + "/tiny_000.zef"), 1);
    InputPtr in = open_like_engine(dir + "/tiny_000.zef");
    ASSERT_TRUE(in);
    EXPECT_EQ(read_all(in.get()).size(), static_cast<size_t>(kBlocks));
}

}  // namespace
}  // namespace libzef_test
