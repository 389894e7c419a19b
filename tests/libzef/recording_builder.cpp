// Test recordings written through the library's writing exports.
#include "recording_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "support/jpeg_codec.h"
#include "zefreader.h"

namespace libzef_test {

namespace {

// The library keeps its log files and settings below APPDATA: point it into
// the test folder before any test runs.
std::string test_root() {
    // The lambda runs once, on the first call, so the folders are made and APPDATA set a single
    // time and later calls return the same path.
    static const std::string root = [] {
        const char* base = std::getenv("ZEF_TEST_TMP");
        std::string r = (base && *base) ? base : "/tmp";
        ::mkdir(r.c_str(), 0777);
        // The process id keeps test programs running at the same time out of each other's folders.
        r += "/libzef." + std::to_string(::getpid());
        ::mkdir(r.c_str(), 0777);
        std::string appdata = r + "/appdata";
        ::mkdir(appdata.c_str(), 0777);
        ::setenv("APPDATA", appdata.c_str(), 1);
        return r;
    }();
    return root;
}
// Initialising this constant calls test_root() while static objects are set up, before main.
// Without it APPDATA would stay unset until the first fresh_dir().
const bool g_root_made = (test_root(), true);

// avcodec_free_context wants a pointer to the pointer, so it gets the address of the local
// parameter. As a deleter it also runs when an ASSERT leaves a function early.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

// Moves each packet the encoder has ready into `out` with its key flag. The loop ends on any
// non-zero result, be it "needs more input" or "end of stream". The bytes are copied because
// av_packet_unref gives up the packet's data.
void drain(AVCodecContext* enc, std::vector<std::pair<Bytes, bool>>* out) {
    AVPacket* pkt = av_packet_alloc();
    while (avcodec_receive_packet(enc, pkt) == 0) {
        out->push_back({Bytes(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
}

Written make_written(Kind kind, int number, int64_t time_ms) {
    Written w;
    w.kind = kind;
    w.number = number;
    w.time_ms = time_ms;
    return w;
}

// Drops what precedes the first MPEG-4 picture start code, 00 00 01 B6. Data without one, or
// shorter than four bytes, comes back unchanged; writing the bound as i + 3 keeps the unsigned
// size from wrapping.
Bytes from_first_picture(const Bytes& b) {
    for (size_t i = 0; i + 3 < b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB6) return Bytes(b.begin() + i, b.end());
    return b;
}

}  // namespace

// The counter gives repeated names their own folder, such as "synth.1" and then "synth.2".
std::string fresh_dir(const std::string& name) {
    static int counter = 0;
    std::string dir = test_root() + "/" + name + "." + std::to_string(++counter);
    ::mkdir(dir.c_str(), 0777);
    return dir;
}

// `cam` indexes titles_ and sizes_, so it must be 0 to 32. Both are kept per camera, not per
// record, and are read only in write(): a second call for the same camera changes them for its
// earlier pictures too.
void RecordingBuilder::jpeg_camera(int cam, const std::string& title, int vid_format, bool bare, int count,
                                   int64_t from_ms, int step_ms, int width, int height) {
    titles_[cam] = title;
    sizes_[cam] = {width, height};
    for (int i = 0; i < count; ++i) {
        Written w = make_written(bare ? Kind::BARE_JPEG : Kind::JPEG, cam, from_ms + int64_t{i} * step_ms);
        // The last argument differs by camera and picture: picture 3 of camera 2 passes 2003.
        Bytes jpeg = zef_test::encode_test_jpeg(width, height, 50, vid_format, static_cast<unsigned>(cam * 1000 + i));
        EXPECT_FALSE(jpeg.empty());
        if (bare) {
            w.original = jpeg;
            w.payload = zef_test::strip_to_scan(jpeg);
        } else {
            w.payload = jpeg;
        }
        w.vid_format = vid_format;
        records_.push_back(std::move(w));
    }
}

// A failed ASSERT returns from this function only, so the caller carries on with no records added
// for this camera.
void RecordingBuilder::mpeg4_camera(int cam, const std::string& title, int count, int gop, int64_t from_ms,
                                    int step_ms, int width, int height) {
    titles_[cam] = title;
    sizes_[cam] = {width, height};
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    ASSERT_NE(codec, nullptr);
    CodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 1000};  // the resolution the library's start of sequence states
    // Without B-frames packets leave in the order pictures went in, which lets out[i] be matched
    // with picture i below.
    enc->max_b_frames = 0;
    enc->gop_size = gop;
    enc->bit_rate = 400000;
    ASSERT_EQ(avcodec_open2(enc.get(), codec, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    std::vector<std::pair<Bytes, bool>> out;
    for (int i = 0; i < count; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own before it is overwritten.
        ASSERT_EQ(av_frame_make_writable(frame), 0);
        for (int p = 0; p < 3; ++p) {
            // Planes 1 and 2 carry colour at half size in both directions, as YUV420P requires.
            int w = p ? width / 2 : width, h = p ? height / 2 : height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) frame->data[p][y * frame->linesize[p] + x] = static_cast<uint8_t>(x * (p + 1) + y + 5 * i);
        }
        // Encoder times start at 0 in milliseconds; from_ms is added only to the stored record.
        frame->pts = int64_t{i} * step_ms;
        ASSERT_EQ(avcodec_send_frame(enc.get(), frame), 0);
        drain(enc.get(), &out);
    }
    // A null frame tells the encoder that input has ended, so the next drain collects whatever it
    // held back.
    avcodec_send_frame(enc.get(), nullptr);
    drain(enc.get(), &out);
    av_frame_free(&frame);
    ASSERT_EQ(static_cast<int>(out.size()), count);
    for (int i = 0; i < count; ++i) {
        Written w = make_written(Kind::MPEG4, cam, from_ms + int64_t{i} * step_ms);
        w.key = out[i].second;
        // The encoder puts its stream headers in front of key pictures, and they are cut off here.
        // Predicted pictures are stored as they came.
        w.payload = w.key ? from_first_picture(out[i].first) : out[i].first;
        records_.push_back(std::move(w));
    }
}

void RecordingBuilder::other_pictures(int cam, const std::string& title, int vid_format,
                                      const std::vector<Bytes>& payloads, int64_t from_ms, int step_ms) {
    titles_[cam] = title;
    sizes_[cam] = {96, 64};
    for (size_t i = 0; i < payloads.size(); ++i) {
        Written w = make_written(Kind::OTHER_VIDEO, cam, from_ms + static_cast<int64_t>(i) * step_ms);
        w.vid_format = vid_format;
        w.payload = payloads[i];
        records_.push_back(std::move(w));
    }
}

void RecordingBuilder::audio_channel(int channel, int sample_rate, int count, int64_t from_ms) {
    const AVCodec* codec = avcodec_find_encoder_by_name("adpcm_ima_wav");
    ASSERT_NE(codec, nullptr);
    CodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->sample_rate = sample_rate;
    enc->sample_fmt = AV_SAMPLE_FMT_S16P;
    av_channel_layout_default(&enc->ch_layout, 1);
    ASSERT_EQ(avcodec_open2(enc.get(), codec, nullptr), 0);
    // The encoder sets frame_size while opening, so it can't be read earlier.
    const int spb = enc->frame_size;
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->sample_fmt;
    frame->nb_samples = spb;
    av_channel_layout_default(&frame->ch_layout, 1);
    frame->sample_rate = sample_rate;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    std::vector<std::pair<Bytes, bool>> out;
    for (int k = 0; k < count; ++k) {
        ASSERT_EQ(av_frame_make_writable(frame), 0);
        auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
        // The phase comes from the sample's position in the whole tone, so the sine runs on
        // unbroken from block to block.
        for (int i = 0; i < spb; ++i)
            s[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * (int64_t{k} * spb + i) / sample_rate));
        frame->pts = int64_t{k} * spb;
        ASSERT_EQ(avcodec_send_frame(enc.get(), frame), 0);
        drain(enc.get(), &out);
    }
    av_frame_free(&frame);
    for (int k = 0; k < count && k < static_cast<int>(out.size()); ++k) {
        // Adding half the rate rounds to the nearest millisecond. With 2041 samples a block at
        // 8000 Hz, block 4 starts at 1020.5 ms and is stored as 1021.
        Written w = make_written(Kind::AUDIO, channel, from_ms + (int64_t{k} * spb * 1000 + sample_rate / 2) / sample_rate);
        w.payload = out[k].first;
        records_.push_back(std::move(w));
    }
}

void RecordingBuilder::raw_audio(int channel, int sample_rate, int block_bytes, int count, int64_t from_ms,
                                 bool shaped) {
    // The 4-byte header holds one sample and each later byte two: 256 bytes give 505 samples.
    const int spb = (block_bytes - 4) * 2 + 1;
    for (int k = 0; k < count; ++k) {
        // Cycles through -1, 0, 1; the first block ignores it and starts exactly at from_ms.
        int jitter = (k * 7 % 3) - 1;
        Written w = make_written(Kind::AUDIO, channel, from_ms + (int64_t{k} * spb * 1000) / sample_rate + (k ? jitter : 0));
        w.payload.assign(static_cast<size_t>(block_bytes), 0);
        for (int i = 4; i < block_bytes; ++i) w.payload[i] = static_cast<uint8_t>(i * 37 + k);
        // Byte 2 is the IMA step index, valid from 0 to 88, and byte 3 is reserved as zero. The
        // unshaped values 200 and 7 break both rules.
        w.payload[2] = shaped ? static_cast<uint8_t>(k % 89) : 200;
        w.payload[3] = shaped ? 0 : 7;
        records_.push_back(std::move(w));
    }
}

void RecordingBuilder::text(int cam, int64_t time_ms, const std::string& text) {
    Written w = make_written(Kind::TEXT, cam, time_ms);
    w.text = text;
    records_.push_back(std::move(w));
}

// Only noted here; write() applies it, so alarms may be added before or after their pictures.
void RecordingBuilder::alarm(int cam, int64_t from_ms, int64_t to_ms, const std::string& text) {
    alarms_.push_back({cam, from_ms, to_ms, text});
}

// Splits the time into seconds and milliseconds: 1700000000250 becomes 1700000000 and 250.
Bytes RecordingBuilder::record_bytes(const Written& w) const {
    const uint32_t seconds = static_cast<uint32_t>(w.time_ms / 1000);
    const uint32_t ms = static_cast<uint32_t>(w.time_ms % 1000);
    if (w.kind == Kind::AUDIO) {
        zef_test::AudioSpec a;
        a.channel = w.number;
        a.session_time = seconds;
        a.milliseconds = ms;
        a.payload = w.payload;
        return zef_test::make_audio_record(a);
    }
    if (w.kind == Kind::TEXT)  // an alarm text makes the index mark it as neither picture nor audio
        return zef_test::make_text_record(ZEF_PIC_VERSION_TEXT, w.number, 0, seconds, ms, w.text, "Event");
    zef_test::VideoSpec v;
    v.cam = w.number;
    // MPEG-4 records take their format from the key flag; their own vid_format stays 0.
    v.vid_format = w.kind == Kind::MPEG4 ? (w.key ? 5 : 4) : w.vid_format;
    v.mode = w.kind == Kind::BARE_JPEG ? zef_test::PIC_MODE_BARE_SCAN : 0;
    v.session_time = seconds;
    v.milliseconds = ms;
    v.width = static_cast<uint16_t>(sizes_[w.number].first);
    v.height = static_cast<uint16_t>(sizes_[w.number].second);
    v.title = titles_[w.number];
    v.alarm = w.text;
    v.payload = w.payload;
    return zef_test::make_video_record(v);
}

std::string RecordingBuilder::write(int per_file) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const Written& a, const Written& b) { return a.time_ms < b.time_ms; });
    // Makes times strictly increasing, front to back so that shifts carry on: 100, 100, 101
    // becomes 100, 101, 102. The records themselves change, so packets() returns the times really
    // written.
    for (size_t i = 1; i < records_.size(); ++i)
        if (records_[i].time_ms <= records_[i - 1].time_ms) records_[i].time_ms = records_[i - 1].time_ms + 1;
    // Runs after the times are final. The end of an alarm is exclusive, and where alarms overlap
    // the one added last wins.
    for (Written& w : records_)
        if (w.kind != Kind::TEXT && w.kind != Kind::AUDIO)
            for (const Alarm& a : alarms_)
                if (a.cam == w.number && w.time_ms >= a.from_ms && w.time_ms < a.to_ms) w.text = a.text;
    FrameInfo writer{};
    EXPECT_EQ(zefReader_initWritePartition(&writer, base_.c_str(), per_file), 1);
    for (size_t i = 0; i < records_.size(); ++i) {
        Written& w = records_[i];
        // The writer gets a bare pointer into this buffer, so it must live until the write call
        // returns.
        Bytes bytes = record_bytes(w);
        writer.buffer = bytes.data();
        writer.buffer_size = static_cast<int32_t>(bytes.size());
        writer.frame_flags = w.kind == Kind::AUDIO ? 0x2 : 0;
        EXPECT_GT(zefReader_writePartition(&writer), 0);
        // Follows the limit given to the library: with 10 per file, record 9 is in file 0 and
        // record 10 in file 1.
        w.file = static_cast<int>(i) / per_file;
    }
    EXPECT_EQ(zefReader_closeWritePartition(&writer), 1) << "the last file of " << base_ << " was not finished";
    zefReader_closeZefFile(&writer);
    files_ = records_.empty() ? 1 : records_.back().file + 1;
    return base_ + ".zef";
}

// Call after write(); before that the records are still in the order they were added.
std::vector<Written> RecordingBuilder::packets() const {
    std::vector<Written> out;
    for (const Written& w : records_)
        if (w.kind != Kind::TEXT) out.push_back(w);
    return out;
}

// The first file has no number and later ones count from 1: base.zef, base_001.zef, base_002.zef.
std::vector<std::string> RecordingBuilder::files() const {
    std::vector<std::string> out{base_ + ".zef"};
    for (int i = 1; i < files_; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "_%03d.zef", i);
        out.push_back(base_ + name);
    }
    return out;
}

}  // namespace libzef_test
