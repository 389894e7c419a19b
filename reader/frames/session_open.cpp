// Opening and closing a recording: the file, the list of files that continue
// it, and the settings entry that names it.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frames/file_list.h"
#include "frames/session.h"
#include "platform/clock.h"
#include "services/log.h"
#include "services/settings.h"
#include "store/partition.h"

PartitionContext* session_partition(const FrameInfo* info) {
    return info && info->state ? info->state->partition : nullptr;
}

PartitionContext* session_open_file(const FrameInfo* info) {
    PartitionContext* ctx = session_partition(info);
    return ctx && ctx->mode != 0 ? ctx : nullptr;
}

void session_close_partition(ReaderState* state) {
    if (!state || !state->partition) return;
    PartitionContext* ctx = state->partition;
    state->partition = nullptr;
    if (ctx->mode == 0)
        partition_close_write(ctx);
    else
        partition_close(ctx);
}

void session_free_file_list(FrameInfo* info) {
    if (info->files) {
        for (int i = 0; i < info->n_files; ++i) std::free(info->files[i]);
        std::free(info->files);
    }
    info->files = nullptr;
    info->n_files = 0;
}

namespace {

void copy_path(char (&dst)[SESSION_PATH_MAX + 1], const char* src) {
    std::strncpy(dst, src ? src : "", SESSION_PATH_MAX);
    dst[SESSION_PATH_MAX] = 0;
}

bool file_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Opening a file starts a new frame position: everything the loader wrote is
// cleared, the buffer, the file list and the state stay.
void clear_frame_words(FrameInfo* info) {
    FrameInfo kept{};
    kept.n_files = info->n_files;
    kept.files = info->files;
    kept.buffer = info->buffer;
    kept.buffer_size = info->buffer_size;
    kept.state = info->state;
    *info = kept;
}

void remember_path(ServerEntry* entry, const char* path) {
    size_t n = std::strlen(path);
    if (n >= sizeof entry->zeffile) {
        n = sizeof entry->zeffile - 1;
        log_message(LOG_WARNING, "ZEF file name too long for the settings, stored cut to %zu characters\n", n);
    }
    std::memcpy(entry->zeffile, path, n);
    entry->zeffile[n] = 0;
}

}  // namespace

extern "C" {

int zefReader_loadZefFile(const ZefServerSelector* server, const char* path, int index, FrameInfo* info,
                          int remember) {
    if (!info) return 0;
    // The path is copied first: the loader passes the open file's own name,
    // which goes away when that file is closed below.
    ServerEntry* entry = nullptr;
    if (!path || remember) {
        entry = settings_lookup_server(server);
        settings_set_current_entry(entry);
    }
    char chosen[SESSION_PATH_MAX + 1];
    copy_path(chosen, path ? path : (entry ? entry->zeffile : ""));

    if (!info->state || info->state->marker != READER_STATE_MARKER) zefReader_initFrameInfo(info, 0, nullptr);
    ReaderState* state = info->state;
    if (!state) return 0;

    // A new list is only taken on when its file exists: a failed open keeps
    // the open file and the list that continues it.
    bool keep_list = file_list_holds(info, chosen);
    std::vector<std::string> names;
    if (!keep_list) names = file_list_for(chosen);
    if (keep_list) {
        if (index >= 0 && index < info->n_files && info->files[index]) copy_path(chosen, info->files[index]);
    } else if (index >= 0 && index < static_cast<int>(names.size())) {
        copy_path(chosen, names[index].c_str());
    }

    if (!file_exists(chosen)) {
        log_message(LOG_ERROR, "ZEF file %s doesn't exist\n", chosen);
        return 0;
    }
    if (!keep_list) file_list_store(info, names);
    session_close_partition(state);
    state->pending.clear();

    log_message(LOG_INFO, "Loading ZEF %s\n", chosen);
    state->partition = partition_open(chosen, 0);
    if (!state->partition) {
        log_message(LOG_ERROR, "ZEF file load failed\n");
        return 0;
    }
    log_message(LOG_INFO, "ZEF file load succeeded\n");
    timer_fix_time_base();
    clear_frame_words(info);
    if (remember && entry) remember_path(entry, chosen);
    return 1;
}

void zefReader_closeZefFile(FrameInfo* info) {
    if (!info || !info->state) return;
    ReaderState* state = info->state;
    session_close_partition(state);
    state->pending.clear();
    session_free_file_list(info);
    delete state;
    info->state = nullptr;
}

}  // extern "C"
