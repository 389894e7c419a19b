// A picture in planar YCbCr, laid out the way the encoders take it: the
// colour planes subsampled by 2 across and by 1 or 2 down, every plane
// padded to whole 16 x 16 luma blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace zefsynth {

class Picture {
  public:
    // sub_y 1: 4:2:2 (JPEG vid_format 0); 2: 4:2:0 (vid_format 1, MPEG-4).
    Picture(int width, int height, int sub_y)
        : width_(width),
          height_(height),
          sub_y_(sub_y),
          stride_(pad16(width)),
          rows_(pad16(height)),
          chroma_stride_(stride_ / 2),
          chroma_rows_(rows_ / sub_y),
          y_(static_cast<size_t>(stride_) * rows_),
          cb_(static_cast<size_t>(chroma_stride_) * chroma_rows_),
          cr_(cb_.size()) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int sub_y() const { return sub_y_; }
    // Padded sizes: what the planes really hold.
    int stride() const { return stride_; }
    int rows() const { return rows_; }
    int chroma_stride() const { return chroma_stride_; }
    int chroma_rows() const { return chroma_rows_; }

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint8_t& luma(int x, int y) { return y_[static_cast<size_t>(y) * stride_ + x]; }
    // Sets the colour of the chroma sample that covers luma pixel (x, y).
    void set_chroma(int x, int y, uint8_t cb, uint8_t cr) {
        const size_t i = static_cast<size_t>(y / sub_y_) * chroma_stride_ + x / 2;
        cb_[i] = cb;
        cr_[i] = cr;
    }

    uint8_t* y_plane() { return y_.data(); }
    uint8_t* cb_plane() { return cb_.data(); }
    uint8_t* cr_plane() { return cr_.data(); }
    const uint8_t* y_plane() const { return y_.data(); }
    const uint8_t* cb_plane() const { return cb_.data(); }
    const uint8_t* cr_plane() const { return cr_.data(); }

  private:
    static int pad16(int n) { return (n + 15) / 16 * 16; }

    int width_, height_, sub_y_;
    int stride_, rows_, chroma_stride_, chroma_rows_;
    std::vector<uint8_t> y_, cb_, cr_;
};

}  // namespace zefsynth
