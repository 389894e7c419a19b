// Defaults of the playback request record.
#include "zefreader.h"

extern "C" DisplaySettings* zefReader_setDisplaySettingsDefaults(DisplaySettings* s) {
    if (!s) return s;
    // Field by field: the reserved bytes are left as they were found.
    s->seq = 0;
    s->cam = 1;
    s->fields = 0;
    s->duration = 2500;
    s->time = 0;
    s->seek_position = -1;
    s->file_index = -1;
    s->servername_hash = 0;
    s->id = 0;
    s->skip_count = 0;
    s->time_ms = 0;
    s->speed = 1.0;
    s->control = ZEF_CONTROL_PLAY;
    s->txmode = 0;
    s->format = 0;
    s->skip_pending = 0;
    s->iframes_only = 1;
    s->multipart = 1;
    s->single_file = 0;
    return s;
}
