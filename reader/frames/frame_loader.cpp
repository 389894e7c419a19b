// zefReader_loadFrame: pending bitmap frames first, then a requested time or
// index position, otherwise one step in the play direction; then the frame
// at the new position is read into the caller's buffer.
#include <string>

#include "frames/frame_loader.h"
#include "services/log.h"
#include "store/partition.h"

extern "C" int zefReader_loadFrame(FrameInfo* info, DisplaySettings* settings, int* file_changed) {
    if (!info || !info->state || !info->state->partition) return -1;
    DisplaySettings defaults;
    if (!settings) settings = zefReader_setDisplaySettingsDefaults(&defaults);
    const LoadCall call{info, settings, file_changed};
    ReaderState* st = info->state;
    if (!st->pending.empty()) return loader_deliver_pending(call);

    PartitionContext* ctx = st->partition;
    // A record kept for writing holds the writer's context: moving its
    // position would move the writer's file pointer, and the next record
    // would overwrite an earlier one.
    if (ctx->mode == 0) {
        log_message(LOG_ERROR, "%s is being written, not read\n", ctx->name);
        return -1;
    }
    if (ctx->section_slot[SECTION_INDEX] < 0 || loader_entry_count(info) <= 0) {
        log_message(LOG_ERROR, "%s has no index\n", ctx->name);
        return -1;
    }

    int r = 0;
    if (settings->time != 0) r = loader_seek_time(call);
    // A time request that succeeded goes first; a position request then
    // waits for its turn.
    if (settings->seek_position >= 0 && (r < 0 || settings->time == 0)) {
        // A position in another file of the list moves playback to that
        // file, which the caller learns as from any other change of file.
        std::string before = st->partition ? st->partition->name : "";
        r = loader_seek_position(call, settings->seek_position, settings->file_index);
        if (st->partition && before != st->partition->name) call.mark_file_changed();
        settings->seek_position = -1;
        settings->skip_pending = 0;
    }
    if (settings->time != 0 && r < 0) {
        settings->time = 0;
        return r;
    }
    if (r > 0) return loader_read_current(call);

    r = settings->control == ZEF_CONTROL_RWND ? loader_step_backwards(call) : loader_step_forwards(call);
    if (r <= 0) return -1;
    return loader_read_current(call);
}
