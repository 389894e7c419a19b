// Sending one frame to the client and noting what was sent: the time (for
// pacing), the fast-play step, and the client's resume position.
#include "platform/clock.h"
#include "server/framing.h"
#include "server/server_output.h"
#include "services/resume_table.h"

extern "C" int zefReader_sendFrame(FrameInfo* info, DisplaySettings* settings, int first, int out) {
    if (!info || !settings || !info->buffer) return 0;
    if (zefReader_frameIsAudio(info)) return -1;
    if (!zefReader_frameIsVideo(info)) return 0;

    FrameWire wire;
    frame_build(info, settings, first, wire);
    // A frame whose record does not lie in its buffer is skipped (logged by
    // the builder); the stream goes on with the next one.
    if (wire.status == FrameBuild::too_large) return -1;
    if (wire.status != FrameBuild::built || wire.length() == 0) return 0;
    // The picture goes out from the frame buffer itself, behind its framing:
    // no work area caps its size.
    int written = output_write_parts(out, wire.head, wire.head_length, wire.body, wire.body_length);
    if (written <= 0) return 0;  // the client is gone: the stream ends

    info->last_send_ms = timer_ms();
    if (settings->skip_count > 0) settings->skip_pending = 1;
    if (settings->id != 0) resume_table_record(settings->servername_hash, settings->id, info->position, settings->file_index);
    return written;
}
