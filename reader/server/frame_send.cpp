// Sending one frame to the client and noting what was sent: the time (for
// pacing), the fast-play step, and the client's resume position.
#include <memory>
#include <new>

#include "platform/clock.h"
#include "server/framing.h"
#include "server/server_output.h"
#include "services/resume_table.h"

extern "C" int zefReader_sendFrame(FrameInfo* info, DisplaySettings* settings, int first, int out) {
    if (!info || !settings || !info->buffer) return 0;
    if (zefReader_frameIsAudio(info)) return -1;
    if (!zefReader_frameIsVideo(info)) return 0;

    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[ZEF_SEND_AREA_SIZE]);
    if (!area) return 0;
    FrameBuildResult r = frame_build(info, settings, first, area.get());
    // A frame too large for its framing is skipped (logged by the builder);
    // the stream goes on with the next one.
    if (r.status == FrameBuild::too_large) return -1;
    if (r.status != FrameBuild::built || r.length <= 0) return 0;
    int written = output_write(out, area.get(), static_cast<size_t>(r.length));
    area.reset();
    if (written <= 0) return 0;  // the client is gone: the stream ends

    info->last_send_ms = timer_ms();
    if (settings->skip_count > 0) settings->skip_pending = 1;
    if (settings->id != 0) resume_table_record(settings->servername_hash, settings->id, info->position, settings->file_index);
    return written;
}
