// What a session reports about its open file: the file list, the file's
// name, its times, its entry count and the current position.
#include <cstring>

#include "frames/session.h"
#include "services/settings.h"
#include "store/partition.h"

namespace {

int copy_text(char* dst, int capacity, const char* src) {
    if (!dst || capacity <= 0) return 0;
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(capacity - 1)) n = static_cast<size_t>(capacity - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return static_cast<int>(n);
}

int entry_count(PartitionContext* ctx) {
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    return n;
}

}  // namespace

extern "C" {

int zefReader_getFilelist(const FrameInfo* info, char*** files) {
    if (!info || !info->state || info->state->marker != READER_STATE_MARKER || !info->files) return 0;
    if (files) *files = info->files;
    return info->n_files;
}

int zefReader_getFilename(const FrameInfo* info, char* dst, int capacity) {
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return -1;
    return copy_text(dst, capacity, ctx->name);
}

char* zefReader_getZefname(const FrameInfo* info, const ZefServerSelector* server, char* dst) {
    if (!dst) return nullptr;
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    if (head) {
        ServerEntry* entry = settings_lookup_server(server);
        if (!entry) return nullptr;
        copy_text(dst, SESSION_PATH_MAX + 1, entry->zeffile);
        return dst;
    }
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return nullptr;
    copy_text(dst, SESSION_PATH_MAX + 1, ctx->name);
    return dst;
}

int zefReader_getStartTime(const FrameInfo* info, int* same) {
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return -1;
    if (same) *same = static_cast<uint32_t>(ctx->header.first_data_time) == ctx->data.first_data_time;
    return static_cast<int>(ctx->data.first_data_time);
}

int zefReader_getEndTime(const FrameInfo* info, int* same) {
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return -1;
    if (same) *same = static_cast<uint32_t>(ctx->header.last_data_time) == ctx->data.last_data_time;
    return static_cast<int>(ctx->data.last_data_time);
}

int zefReader_getFrameCount(const FrameInfo* info) {
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return -1;
    return entry_count(ctx);
}

int zefReader_getIndexData(const FrameInfo* info, int* position, int* count, uint32_t* first_time,
                           uint32_t* last_time) {
    PartitionContext* ctx = session_open_file(info);
    if (!ctx || ctx->section_slot[SECTION_INDEX] < 0) return 0;
    if (count) {
        *count = entry_count(ctx);
        if (position) *position = partition_get_position(ctx, nullptr, nullptr);
    } else if (position) {
        *position = 0;
    }
    if (first_time) *first_time = ctx->data.first_data_time;
    if (last_time) *last_time = ctx->data.last_data_time;
    return static_cast<uint32_t>(ctx->header.first_data_time) == ctx->data.first_data_time ? 1 : 2;
}

}  // extern "C"
