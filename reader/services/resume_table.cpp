// The resume table: a shared area through which the short-lived processes of
// a CGI host tell each other, per (servername_hash, id), which frame a
// client was sent last, so that its next request goes on from there.
//
// Area layout (little-endian, 32008 bytes): version (5), used (bytes of
// entries in use, a multiple of 32, 32..32000; 0 in a new area), then up to
// 1000 ResumeEntry records, newest first. Any process may have written
// anything there, so every header value is checked before it is used and a
// damaged table is replaced by the next record.
#include "services/resume_table.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/appdata.h"
#include "platform/shared_area.h"
#include "services/log.h"

namespace {

constexpr uint32_t TABLE_VERSION = 5;
constexpr size_t AREA_SIZE = 32008;
constexpr size_t HEADER_SIZE = 8;
constexpr size_t MAX_ENTRIES = 1000;

#pragma pack(push, 1)
struct ResumeEntry {
    uint32_t pid;             //  0: process that recorded it
    int32_t servername_hash;  //  4: as in DisplaySettings
    uint32_t id;              //  8: client id
    int32_t position;         // 12: index entry of the frame last sent
    int32_t file_index;       // 16: file of the list that position refers to
    uint32_t reserved;        // 20: 0
    int64_t time;             // 24: monotonic clock when recorded, ns
};
#pragma pack(pop)
static_assert(sizeof(ResumeEntry) == 32, "a resume entry is 32 bytes");
static_assert(HEADER_SIZE + MAX_ENTRIES * sizeof(ResumeEntry) == AREA_SIZE, "the area holds 1000 entries");

SharedArea* g_area = nullptr;  // made on first use, kept for the life of the process
std::mutex g_area_made;

// The high-resolution counter: monotonic and shared by every process of the
// machine, so entries of different processes compare.
int64_t counter_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The number of entries `used` describes, or -1 when it cannot be a table.
int entries_in_use(uint32_t used) {
    if (used < sizeof(ResumeEntry) || used > AREA_SIZE - 1) return -1;
    if (used % sizeof(ResumeEntry) != 0 || used > AREA_SIZE - HEADER_SIZE) return -1;
    return static_cast<int>(used / sizeof(ResumeEntry));
}

std::vector<ResumeEntry> copy_entries(const uint8_t* view, int n) {
    std::vector<ResumeEntry> entries(static_cast<size_t>(n));
    std::memcpy(entries.data(), view + HEADER_SIZE, entries.size() * sizeof(ResumeEntry));
    return entries;
}

bool same_client(const ResumeEntry& e, int32_t servername_hash, uint32_t id) {
    return e.servername_hash == servername_hash && e.id == id;
}

void sort_newest_first(std::vector<ResumeEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ResumeEntry& a, const ResumeEntry& b) { return a.time > b.time; });
}

// Runs op on the whole area with the lock held; 0 when the area cannot be
// had, locked or mapped, else op's result.
template <typename Op>
int with_table(Op op) {
    SharedArea* area = static_cast<SharedArea*>(zefReader_getSharedMemFile());
    if (!area) {
        log_message(LOG_ERROR, "Opening file mapping on shared memory file failed");
        return 0;
    }
    if (!shared_area_prepare_lock(area)) {
        log_message(LOG_ERROR, "CreateMutex failed");
        return 0;
    }
    if (!shared_area_lock(area)) {
        log_message(LOG_ERROR, "WaitForSingleObject failed");
        return 0;
    }
    uint8_t* view = shared_area_map(area);
    if (!view) {
        log_message(LOG_ERROR, "Mapping view of shared memory file failed");
        shared_area_unlock(area);
        return 0;
    }
    int result = op(view);
    shared_area_unlock(area);
    shared_area_unmap(area, view);
    return result;
}

int record_into(uint8_t* view, const ResumeEntry& e) {
    std::vector<ResumeEntry> entries;
    int n = entries_in_use(read_u32(view + 4));
    if (read_u32(view) != TABLE_VERSION) {
        log_message(LOG_WARNING, "Invalid shared memory file, version mismatch");
        entries.push_back(e);
    } else if (n < 0) {
        entries.push_back(e);
    } else {
        entries = copy_entries(view, n);
        int replaced = -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            ResumeEntry& old = entries[i];
            if (same_client(old, e.servername_hash, e.id)) {
                old = e;
                if (replaced < 0) replaced = static_cast<int>(i);
            }
            // Entries stamped before a restart of the clock would otherwise
            // stay ahead of every new one.
            if (old.time > e.time) old.time = e.time - 1;
        }
        if (replaced < 0) {
            entries.push_back(e);
            sort_newest_first(entries);
        } else if (replaced > 0) {
            sort_newest_first(entries);
        }
    }
    if (entries.size() > MAX_ENTRIES) entries.resize(MAX_ENTRIES);

    write_u32(view, TABLE_VERSION);
    write_u32(view + 4, static_cast<uint32_t>(entries.size() * sizeof(ResumeEntry)));
    std::memcpy(view + HEADER_SIZE, entries.data(), entries.size() * sizeof(ResumeEntry));
    return static_cast<int>(entries.size());
}

int lookup_in(const uint8_t* view, DisplaySettings* s) {
    if (read_u32(view) != TABLE_VERSION) {
        log_message(LOG_WARNING, "Invalid shared memory file, version mismatch");
        return 0;
    }
    int n = entries_in_use(read_u32(view + 4));
    if (n < 0) return 0;
    for (const ResumeEntry& e : copy_entries(view, n)) {
        if (same_client(e, s->servername_hash, s->id)) {
            s->seek_position = e.position;
            s->file_index = e.file_index;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int resume_table_record(int32_t servername_hash, uint32_t id, int32_t position, int32_t file_index) {
    ResumeEntry e{};
    e.pid = static_cast<uint32_t>(getpid());
    e.servername_hash = servername_hash;
    e.id = id;
    e.position = position;
    e.file_index = file_index;
    e.time = counter_now();
    return with_table([&](uint8_t* view) { return record_into(view, e); });
}

bool resume_table_lookup(DisplaySettings* s) {
    if (!s) return false;
    return with_table([&](uint8_t* view) { return lookup_in(view, s); }) == 1;
}

extern "C" void* zefReader_getSharedMemFile(void) {
    std::lock_guard<std::mutex> guard(g_area_made);
    if (!g_area) {
        std::string folder = shared_data_folder() + "/QMT";
        SharedAreaNames names;
        if (ensure_folder(folder)) names.file_path = folder + "/zefreader_share.mem";
        names.shm_name = "/ZefReader_SharedMem";
        names.lock_name = "/ZefReader_SharedMem_Mutex";
        g_area = shared_area_open(names, AREA_SIZE);
    }
    return g_area;
}
