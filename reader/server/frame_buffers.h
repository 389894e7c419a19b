// The frame buffers of a request: large enough for the biggest record of the
// recording, so that a large picture (an ordinary 4K JPEG is several hundred
// kilobytes) is served like any other, and never larger than a bound, so that
// an index claiming huge records cannot make a request take all memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zefreader.h"

// The largest frame buffer a request uses: far beyond any picture a
// recorder makes, and below what a writer puts into one partition file.
constexpr size_t SERVER_FRAME_BUFFER_MAX = 32u << 20;

// The capacity a buffer needs for a record of `record_size` bytes: the
// record, the header a bare JPEG scan gets rebuilt in front of it and its end
// marker, and the room for a start of sequence; at least the smallest
// buffer, at most SERVER_FRAME_BUFFER_MAX.
size_t frame_buffer_capacity_for(uint32_t record_size);

// The capacity for the largest record of the file open in info.
size_t frame_buffer_capacity_for_file(const FrameInfo& info);

// The capacity for the record at the open file's current entry, or 0 when
// there is none.
size_t frame_buffer_capacity_for_current(const FrameInfo& info);

// A frame buffer that can be grown; its contents do not survive growing.
class FrameBuffer {
  public:
    // False when the memory cannot be had (the buffer is then unchanged).
    bool reserve(size_t capacity);
    uint8_t* data() const { return bytes_.get(); }
    size_t capacity() const { return capacity_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
};
