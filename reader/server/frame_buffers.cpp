#include "server/frame_buffers.h"

#include <new>

#include "frames/jpeg_header.h"
#include "frames/session.h"
#include "server/framing.h"
#include "store/index_layout.h"
#include "store/partition.h"

namespace {

// Whole 64 KiB steps, so that records of similar size share a capacity.
constexpr size_t CAPACITY_STEP = 0x10000;
constexpr size_t RECORD_ROOM = JPEG_HEADER_SIZE + 2 + ZEF_START_OF_SEQUENCE_ROOM + 1;
// An index copy mode that copies no text.
constexpr int COPY_NOTHING = 2;

}  // namespace

size_t frame_buffer_capacity_for(uint32_t record_size) {
    if (record_size >= SERVER_FRAME_BUFFER_MAX) return SERVER_FRAME_BUFFER_MAX;
    size_t need = static_cast<size_t>(record_size) + RECORD_ROOM;
    need = (need + CAPACITY_STEP - 1) / CAPACITY_STEP * CAPACITY_STEP;
    if (need < static_cast<size_t>(SERVER_FRAME_BUFFER_SIZE)) return SERVER_FRAME_BUFFER_SIZE;
    return need > SERVER_FRAME_BUFFER_MAX ? SERVER_FRAME_BUFFER_MAX : need;
}

size_t frame_buffer_capacity_for_file(const FrameInfo& info) {
    PartitionContext* ctx = session_open_file(&info);
    if (!ctx || !ctx->index_ops) return SERVER_FRAME_BUFFER_SIZE;
    uint8_t* entries = nullptr;
    int count = 0;
    partition_get_position(ctx, &entries, &count);
    if (!entries) return SERVER_FRAME_BUFFER_SIZE;
    const size_t entry_size = static_cast<size_t>(ctx->index_ops->entry_size());
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* entry = entries + static_cast<size_t>(i) * entry_size;
        if (ctx->index_ops->info(entry, COPY_NOTHING, nullptr, &size, nullptr, nullptr, nullptr, nullptr) >= 0 &&
            size > largest)
            largest = size;
    }
    return frame_buffer_capacity_for(largest);
}

size_t frame_buffer_capacity_for_current(const FrameInfo& info) {
    PartitionContext* ctx = session_open_file(&info);
    if (!ctx || ctx->current_entry < 0 || ctx->current_entry >= ctx->index.n_entries) return 0;
    uint32_t size = 0;
    if (partition_get_index_info(ctx, COPY_NOTHING, nullptr, &size, nullptr, nullptr, nullptr, nullptr) < 0) return 0;
    return frame_buffer_capacity_for(size);
}

bool FrameBuffer::reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[capacity]);
    if (!bigger) return false;
    bytes_ = std::move(bigger);
    capacity_ = capacity;
    return true;
}
