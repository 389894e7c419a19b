// Moving the loader's position: entry by entry through the open file, on to
// the neighbouring files of the file list, to an entry number and to a time.
#include <climits>
#include <cstring>

#include "frames/frame_loader.h"
#include "store/partition.h"

namespace {

PartitionContext* open_partition(const FrameInfo* info) {
    return info->state ? info->state->partition : nullptr;
}

int current_entry(PartitionContext* ctx) { return partition_get_position(ctx, nullptr, nullptr); }

// Copies the current entry's index values into info; the record offset or a
// negative store code.
int look_up_current(FrameInfo* info) {
    PartitionContext* ctx = open_partition(info);
    if (!ctx) return -1;
    int channel = 0;
    int ms = 0;
    uint32_t size = 0;
    uint32_t time = 0;
    uint32_t flags = 0;
    int r = partition_get_index_info(ctx, 0, &channel, &size, &time, &ms, &flags, nullptr);
    if (r < 0) return r;
    info->record_size = static_cast<int32_t>(size);
    info->index_time = time;
    info->index_ms = ms % 1000;
    info->frame_flags = flags;
    info->position = current_entry(ctx);
    info->state->entry_channel = channel;
    return r;
}

// Opens file f of the list through the session call, keeping the list.
bool open_list_file(FrameInfo* info, int f) {
    char path[512];
    std::strncpy(path, info->files[f] ? info->files[f] : "", sizeof path - 1);
    path[sizeof path - 1] = 0;
    return zefReader_loadZefFile(nullptr, path, f, info, 0) == 1;
}

// Where the open file stands in the list: searched from the front for
// d >= 0 (d == 0 accepts only the first name), from the back for d < 0.
int find_open_file(const FrameInfo* info, int d) {
    PartitionContext* ctx = open_partition(info);
    if (!ctx || !info->files) return -1;
    if (d >= 0) {
        int last = d == 0 ? 1 : info->n_files;
        for (int i = 0; i < last && i < info->n_files; ++i)
            if (info->files[i] && std::strcmp(info->files[i], ctx->name) == 0) return i;
    } else {
        for (int i = info->n_files - 1; i >= 0; --i)
            if (info->files[i] && std::strcmp(info->files[i], ctx->name) == 0) return i;
    }
    return -1;
}

// Goes to the first (d >= 0) or last (d < 0) entry of file `target`.
int enter_file(const LoadCall& call, int target, int d) {
    call.settings->file_index = target;
    int r = loader_seek_position(call, 0, target);
    if (r > 0 && d < 0) r = loader_seek_position(call, INT_MAX, -1);
    return r;
}

// Steps to the adjacent file of the list in direction d. A file of the list
// that cannot be opened or holds no entries is passed over: the list keeps
// such files inside a run, and the files after them are still part of the
// recording. When no usable file is left, the file that was open is opened
// again at the end it was left at.
int step_file(const LoadCall& call, int d) {
    FrameInfo* info = call.info;
    int found = find_open_file(info, d);
    int target = found + d;
    if (found < 0 || target < 0) {
        call.settings->file_index = -1;
        return -2;
    }
    if (target >= info->n_files) {
        call.settings->file_index = -1;
        return -1;
    }
    PartitionContext* ctx = open_partition(info);
    char origin[512];
    std::strncpy(origin, ctx->name, sizeof origin - 1);
    origin[sizeof origin - 1] = 0;
    int origin_entry = current_entry(ctx);

    for (;;) {
        int r = enter_file(call, target, d);
        if (r > 0 || d == 0) return r;
        target += d;
        if (target >= 0 && target < info->n_files) continue;
        // Ran off the list: end where playback was.
        ctx = open_partition(info);
        if (!ctx || std::strcmp(ctx->name, origin) != 0) {
            if (open_list_file(info, found)) {
                loader_seek_position(call, origin_entry, -1);
                info->state->loaded = 1;
            }
        }
        call.settings->file_index = -1;
        return target < 0 ? -2 : -1;
    }
}

struct Comparison {
    int sign;          // of (current frame's time - requested time)
    bool read_failed;  // the frame had to be read for its time, and was not
};

// Compares the current entry with the requested time: by the index times
// when the file and data headers agree on the first time (then no frame is
// read), otherwise by the frame's own header time.
Comparison compare_current(const LoadCall& call) {
    FrameInfo* info = call.info;
    DisplaySettings* s = call.settings;
    PartitionContext* ctx = open_partition(info);
    uint32_t t = info->index_time;
    int ms = info->index_ms;
    if (ctx && static_cast<uint32_t>(ctx->header.first_data_time) != ctx->data.first_data_time) {
        uint32_t saved_time = s->time;
        uint16_t saved_ms = s->time_ms;
        int r = loader_read_current(call);
        // This read only looks at the time: bitmaps it queued are not due.
        info->state->pending.clear();
        s->time = saved_time;
        s->time_ms = saved_ms;
        if (r <= 0) return {0, true};
        t = info->image_time;
        ms = info->image_ms;
    }
    if (t != s->time) return {t > s->time ? 1 : -1, false};
    return {ms > s->time_ms ? 1 : (ms < s->time_ms ? -1 : 0), false};
}

// One step of the index in direction d, d = +1 or -1, moving up to
// skip_count entries more while fast play is pending. Without a frame read
// from the current position yet, the current entry itself is taken.
int step(const LoadCall& call, int d) {
    FrameInfo* info = call.info;
    ReaderState* st = info->state;
    DisplaySettings* s = call.settings;
    if (!st || !st->partition) return -1;
    int n = st->loaded ? d : 0;
    for (int moves = 0;; ++moves) {
        PartitionContext* ctx = st->partition;
        if (!ctx) return -1;
        int start = current_entry(ctx);
        int p = start + n;
        int c = 0;
        if (p >= 0 && p < loader_entry_count(info)) {
            partition_set_position(ctx, p);
            c = p;
        }
        bool moved = n == 0 || (c != start && (d > 0 ? c >= start : c <= start));
        if (!moved) {
            if (s->single_file) return -1;
            int r = step_file(call, n);
            if (r <= 0) return r;
            call.mark_file_changed();
        }
        if (s->skip_pending != 1 || moves >= s->skip_count) break;
    }
    s->skip_pending = 0;
    int r = look_up_current(info);
    if (r < 0) return r;
    st->loaded = 1;
    return r;
}

}  // namespace

int loader_entry_count(const FrameInfo* info) {
    PartitionContext* ctx = open_partition(info);
    if (!ctx || !ctx->index_data) return 0;
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    return n > 0 ? n : 0;
}

int loader_seek_position(const LoadCall& call, int p, int f) {
    FrameInfo* info = call.info;
    info->state->pending.clear();
    if (f >= 0 && f < info->n_files && !open_list_file(info, f)) return 0;
    PartitionContext* ctx = open_partition(info);
    int count = loader_entry_count(info);
    if (!ctx || count <= 0) return -1;
    partition_set_position(ctx, p < count ? p : count - 1);
    return look_up_current(info);
}

int loader_seek_time(const LoadCall& call) {
    FrameInfo* info = call.info;
    DisplaySettings* s = call.settings;
    info->state->pending.clear();
    int last_direction = 0;
    int last_step = 0;
    for (;;) {
        PartitionContext* ctx = open_partition(info);
        if (!ctx) return -1;
        int d = 0;
        if (s->time < ctx->data.first_data_time)
            d = -1;
        else if (s->time > ctx->data.last_data_time)
            d = +1;
        else
            break;
        // A time in the gap between two files of the list would send the
        // search back and forth for ever. The first frame after the gap is
        // the one nearest the request in play order.
        if (d == -last_direction) {
            if (d < 0) return last_step;  // at entry 0 of the later file
            int r = step_file(call, +1);
            if (r > 0) call.mark_file_changed();
            return r;
        }
        int r = step_file(call, d);
        if (r <= 0) return r;
        call.mark_file_changed();
        last_direction = d;
        last_step = r;
    }
    Comparison c = compare_current(call);
    return c.sign <= 0 ? loader_step_forwards(call) : loader_step_backwards(call);
}

int loader_step_forwards(const LoadCall& call) {
    for (;;) {
        int r = step(call, +1);
        if (r <= 0) return r;
        // A plain step (no time requested) needs no comparison.
        if (call.settings->time == 0) return r;
        Comparison c = compare_current(call);
        if (c.read_failed || c.sign >= 0) return r;
    }
}

int loader_step_backwards(const LoadCall& call) {
    for (;;) {
        int r = step(call, -1);
        if (r <= 0) return r;
        if (call.settings->time == 0) return r;
        Comparison c = compare_current(call);
        if (c.read_failed || c.sign <= 0) return r;
    }
}
