// The start of sequence the library writes, judged by libavcodec: pictures
// encoded by its MPEG-4 encoder lose their own stream headers, get ours, and
// must decode at the right size, picture for picture as the original does.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include <cstring>
#include <memory>
#include <vector>

#include "zefreader.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Packet {
    Bytes bytes;
    bool key;
};

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

constexpr int kFrames = 9;
constexpr int kGop = 4;  // key pictures at 0, 4 and 8

// A moving gradient, so that predicted pictures carry real motion.
void paint(AVFrame* f, int n) {
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(x + y + 3 * n);
    for (int y = 0; y < f->height / 2; ++y)
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(128 + x - n);
            f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(64 + y + n);
        }
}

void drain_encoder(AVCodecContext* enc, std::vector<Packet>* out) {
    PacketPtr pkt(av_packet_alloc());
    while (avcodec_receive_packet(enc, pkt.get()) == 0) {
        out->push_back({Bytes(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt.get());
    }
}

// Encodes kFrames pictures with time stamps in milliseconds (the VOP time
// fields then match a time increment resolution of 1000), no B-frames and
// no resync markers; without a global header every key picture carries its
// own stream headers.
std::vector<Packet> encode(int width, int height) {
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    EXPECT_NE(codec, nullptr);
    if (!codec) return {};
    CodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 1000};
    enc->framerate = AVRational{25, 1};
    enc->max_b_frames = 0;
    enc->gop_size = kGop;
    enc->bit_rate = 800000;
    EXPECT_EQ(avcodec_open2(enc.get(), codec, nullptr), 0);

    FramePtr frame(av_frame_alloc());
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    std::vector<Packet> packets;
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(av_frame_make_writable(frame.get()), 0);
        paint(frame.get(), i);
        frame->pts = i * 40;
        EXPECT_EQ(avcodec_send_frame(enc.get(), frame.get()), 0);
        drain_encoder(enc.get(), &packets);
    }
    avcodec_send_frame(enc.get(), nullptr);
    drain_encoder(enc.get(), &packets);
    return packets;
}

struct Decoded {
    int width, height;
    Bytes pixels;  // the three planes, tightly packed
};

// Decodes the packets with a decoder that knows nothing in advance.
std::vector<Decoded> decode(const std::vector<Bytes>& packets) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    EXPECT_EQ(avcodec_open2(dec.get(), codec, nullptr), 0);
    std::vector<Decoded> out;
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    auto receive = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            Decoded d{frame->width, frame->height, {}};
            int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), frame->width,
                                                frame->height, 1);
            d.pixels.resize(static_cast<size_t>(size));
            av_image_copy_to_buffer(d.pixels.data(), size, frame->data, frame->linesize,
                                    static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, 1);
            out.push_back(std::move(d));
            av_frame_unref(frame.get());
        }
    };
    for (const Bytes& b : packets) {
        Bytes padded(b);
        padded.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pkt->data = padded.data();
        pkt->size = static_cast<int>(b.size());
        avcodec_send_packet(dec.get(), pkt.get());  // a refused packet shows as a missing picture
        receive();
    }
    avcodec_send_packet(dec.get(), nullptr);
    receive();
    return out;
}

// The picture proper: from the first VOP start code on.
Bytes strip_stream_headers(const Bytes& b) {
    for (size_t i = 0; i + 3 < b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB6) return Bytes(b.begin() + i, b.end());
    ADD_FAILURE() << "no VOP start code";
    return {};
}

bool begins_with_sequence_header(const Bytes& b) {
    return b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xB0;
}

// Stores the picture as a record (header, text block, payload, room),
// inserts the start of sequence through the library and gives back the new
// payload.
Bytes through_the_library(const Bytes& payload, bool key, int width, int height) {
    const char text[] = "Gate";
    Bytes record(sizeof(PicHeader) + sizeof text + payload.size() + ZEF_START_OF_SEQUENCE_ROOM, 0);
    PicHeader* pic = reinterpret_cast<PicHeader*>(record.data());
    pic->version = ZEF_PIC_VERSION;
    pic->cam = 1;
    pic->vid_format = key ? 5 : 4;
    pic->start_offset = sizeof text;
    pic->size = static_cast<int32_t>(payload.size());
    pic->format.target_pixels = static_cast<uint16_t>(width);
    pic->format.target_lines = static_cast<uint16_t>(height);
    std::memcpy(record.data() + sizeof(PicHeader), text, sizeof text);
    std::memcpy(record.data() + sizeof(PicHeader) + sizeof text, payload.data(), payload.size());
    int n = zefReader_add_start_of_sequence(pic);
    EXPECT_EQ(n, key ? static_cast<int>(payload.size()) + 28 : 0);
    const uint8_t* p = record.data() + sizeof(PicHeader) + sizeof text;
    return Bytes(p, p + pic->size);
}

class Mpeg4Decoder : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Mpeg4Decoder, EveryPictureDecodesAtItsSizeAfterOurStartOfSequence) {
    av_log_set_level(AV_LOG_QUIET);  // the headerless decode complains at length
    const int width = GetParam().first, height = GetParam().second;
    std::vector<Packet> encoded = encode(width, height);
    ASSERT_EQ(encoded.size(), static_cast<size_t>(kFrames));

    std::vector<Bytes> original, stripped, ours;
    int keys = 0;
    for (const Packet& p : encoded) {
        original.push_back(p.bytes);
        Bytes picture = p.key ? strip_stream_headers(p.bytes) : p.bytes;
        if (p.key) {
            ++keys;
            // The encoder's own headers were there, and are gone now.
            EXPECT_TRUE(begins_with_sequence_header(p.bytes));
            EXPECT_LT(picture.size(), p.bytes.size());
        }
        stripped.push_back(picture);
        ours.push_back(through_the_library(picture, p.key, width, height));
    }
    EXPECT_EQ(keys, (kFrames + kGop - 1) / kGop);

    // Without stream headers a decoder has nothing to start from.
    EXPECT_TRUE(decode(stripped).empty());

    std::vector<Decoded> reference = decode(original);
    std::vector<Decoded> decoded = decode(ours);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(decoded.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(decoded[i].width, width) << "picture " << i;
        EXPECT_EQ(decoded[i].height, height) << "picture " << i;
        EXPECT_TRUE(decoded[i].pixels == reference[i].pixels) << "picture " << i << " differs from the original";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Mpeg4Decoder, ::testing::Values(std::make_pair(352, 288), std::make_pair(640, 360)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& i) {
                             return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

}  // namespace
