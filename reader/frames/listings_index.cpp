// The name/value listing of the open file's current index entry.
#include <cstdint>
#include <cstdlib>

#include "frames/listing.h"
#include "frames/reader_state.h"
#include "services/log.h"

namespace {

constexpr size_t INDEX_LISTING_BYTES = 512;
constexpr int INDEX_LISTING_ENTRIES = 8;
static_assert(INDEX_LISTING_BYTES == INDEX_LISTING_ENTRIES * sizeof(ZefInfoEntry), "eight entries");

}  // namespace

extern "C" {

int zefReader_getIndexInfo(const FrameInfo* info, ZefInfoEntry** out) {
    if (out) *out = nullptr;
    if (!info || !info->state) return -1;
    if (!out) return 0;
    ZefInfoEntry* list = listing_alloc(INDEX_LISTING_BYTES);
    if (!list) {
        log_message(LOG_ERROR, "Error allocating memory for Index info");
        return 0;
    }
    // Handed out even when there is nothing to list, so the caller always
    // frees what it got.
    *out = list;
    PartitionContext* ctx = info->state->partition;
    if (!ctx) return 0;
    int channel = 0, ms = 0;
    uint32_t size = 0, time = 0, flags = 0;
    // Copy mode 0 without a text destination: the entry's text is not wanted.
    if (partition_get_index_info(ctx, 0, &channel, &size, &time, &ms, &flags, nullptr) < 0) return 0;
    int n_entries = 0;
    int current = partition_get_position(ctx, nullptr, &n_entries);

    ZefInfoEntry* e = list;
    listing_set(e++, "index_type", "%d", ctx->index.index_type);
    listing_set(e++, "channel", "%d", channel);
    listing_set(e++, "size", "%d", static_cast<int>(size));
    listing_set(e++, "entryTime", "%d", static_cast<int>(time));
    listing_set(e++, "msOffset", "%d", ms);  // as stored, not reduced
    listing_set(e++, "flags", "0x%x", flags);
    listing_set(e++, "currentFrame", "%d", current);
    listing_set(e++, "totalFrames", "%d", n_entries);
    return INDEX_LISTING_ENTRIES;
}

void zefReader_freeIndexInfo(ZefInfoEntry* list) { std::free(list); }

}  // extern "C"
