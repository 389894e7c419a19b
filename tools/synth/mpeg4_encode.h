// An MPEG-4 Part 2 camera: libavcodec's mpeg4 encoder in GOPs without
// B-frames, time stamps in milliseconds (so the pictures' time fields agree
// with the reader's start of sequence, whose time increment resolution is
// 1000), one thread (slices would put resync markers into the pictures,
// which that start of sequence declares absent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace zefsynth {

struct EncodedPicture {
    std::vector<uint8_t> bytes;
    bool key = false;
};

class Mpeg4Encoder {
  public:
    Mpeg4Encoder() = default;
    ~Mpeg4Encoder();
    Mpeg4Encoder(const Mpeg4Encoder&) = delete;
    Mpeg4Encoder& operator=(const Mpeg4Encoder&) = delete;

    // gop: pictures from one key picture to the next.
    bool open(int width, int height, int gop, std::string& error);
    // Encodes one picture (4:2:0) at pts milliseconds, strictly increasing;
    // without B-frames each picture comes out at once.
    bool encode(const Picture& picture, int64_t pts_ms, EncodedPicture& out, std::string& error);

  private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// The picture without the stream headers the encoder puts before a key
// picture (visual object sequence, visual object, object layer, user data,
// group of pictures): everything from the first VOP start code 00 00 01 B6
// on. Recorders store key pictures so; empty when there is no VOP.
std::vector<uint8_t> mpeg4_without_stream_headers(const std::vector<uint8_t>& bytes);

}  // namespace zefsynth
