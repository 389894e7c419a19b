// The resume table: a shared area through which the short-lived processes of
// a CGI host tell each other, per (servername_hash, id), which frame a
// client was sent last, so that its next request goes on from there.
//
// Area layout (little-endian, 32008 bytes): version (5), used (bytes of
// entries in use, a multiple of 32, 32..32000; 0 in a new area), then up to
// 1000 ResumeEntry records, newest first. Any process may have written
// anything there, so every header value is checked before it is used and a
// damaged table is replaced by the next record.
//
// A process may be killed at any moment, also while it writes the table.
// So that it leaves the old table or the new one and never a mix, a new
// table is first written whole into a journal behind the area, then marked
// pending, then copied over the area, then marked done. Whoever takes the
// lock next and finds a pending journal whose checksum holds finishes the
// copy; a journal that was not marked pending is ignored, and the area still
// holds the old table. The area's own layout is unchanged.
#include "services/resume_table.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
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

// The journal: a header (magic, state, checksum of the image), then the
// image of the area it is to become.
constexpr size_t JOURNAL_OFFSET = 32768;
constexpr size_t JOURNAL_HEADER_SIZE = 16;
constexpr size_t JOURNAL_IMAGE_OFFSET = JOURNAL_OFFSET + JOURNAL_HEADER_SIZE;
constexpr size_t FILE_SIZE = 65536;  // the area and its journal
constexpr uint32_t JOURNAL_MAGIC = 0x4A52465Au;  // "ZFRJ"
constexpr uint32_t JOURNAL_DONE = 0;
constexpr uint32_t JOURNAL_PENDING = 1;
static_assert(JOURNAL_IMAGE_OFFSET + 32008 <= FILE_SIZE, "the journal fits behind the area");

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

#pragma pack(push, 1)
struct JournalHeader {
    uint32_t magic;
    uint32_t state;
    uint64_t checksum;  // FNV-1a of the image
};
#pragma pack(pop)
static_assert(sizeof(JournalHeader) == JOURNAL_HEADER_SIZE, "the journal header is 16 bytes");

uint64_t checksum_of(const uint8_t* bytes, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

bool write_journal_state(SharedArea* area, uint32_t state) {
    return shared_area_write(area, JOURNAL_OFFSET + offsetof(JournalHeader, state), &state, sizeof state);
}

// Finishes the copy of a table whose writer died after marking it pending.
// False when the area could not be read or written.
bool finish_pending_table(SharedArea* area, uint8_t* image) {
    JournalHeader header;
    if (!shared_area_read(area, JOURNAL_OFFSET, &header, sizeof header)) return false;
    if (header.magic != JOURNAL_MAGIC || header.state != JOURNAL_PENDING) return true;
    if (!shared_area_read(area, JOURNAL_IMAGE_OFFSET, image, AREA_SIZE)) return false;
    if (checksum_of(image, AREA_SIZE) != header.checksum) return write_journal_state(area, JOURNAL_DONE);
    return shared_area_write(area, 0, image, AREA_SIZE) && write_journal_state(area, JOURNAL_DONE);
}

// Replaces the table by `image` so that a kill at any point leaves the old
// table or the new one.
bool write_table(SharedArea* area, const uint8_t* image) {
    const JournalHeader pending{JOURNAL_MAGIC, JOURNAL_PENDING, checksum_of(image, AREA_SIZE)};
    return shared_area_write(area, JOURNAL_IMAGE_OFFSET, image, AREA_SIZE) &&
           shared_area_write(area, JOURNAL_OFFSET, &pending, sizeof pending) &&
           shared_area_write(area, 0, image, AREA_SIZE) && write_journal_state(area, JOURNAL_DONE);
}

// Runs op on a copy of the area with the lock held, and writes the copy
// back when op changed it; 0 when the area cannot be had, locked, read or
// written, else op's result. op(image, changed) sets `changed`.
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
    std::vector<uint8_t> image(AREA_SIZE);
    if (!shared_area_ensure_size(area) || !finish_pending_table(area, image.data()) ||
        !shared_area_read(area, 0, image.data(), AREA_SIZE)) {
        log_message(LOG_ERROR, "Mapping view of shared memory file failed");
        shared_area_unlock(area);
        return 0;
    }
    bool changed = false;
    int result = op(image.data(), changed);
    if (changed && !write_table(area, image.data())) {
        log_message(LOG_ERROR, "ReMapping view of shared mem file failed");
        result = 0;
    }
    shared_area_unlock(area);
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
        // A client has one entry. A table that holds a client several times
        // (written by a damaged or foreign process) keeps the first: the
        // copies would otherwise all become the new entry and fill the table,
        // so that every other client's entry is dropped at the next record.
        std::vector<ResumeEntry> kept;
        kept.reserve(entries.size() + 1);
        for (size_t i = 0; i < entries.size(); ++i) {
            ResumeEntry old = entries[i];
            if (same_client(old, e.servername_hash, e.id)) {
                if (replaced >= 0) continue;
                old = e;
                replaced = static_cast<int>(kept.size());
            }
            // Entries stamped before a restart of the clock would otherwise
            // stay ahead of every new one.
            if (old.time > e.time) old.time = e.time - 1;
            kept.push_back(old);
        }
        entries.swap(kept);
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
    return with_table([&](uint8_t* view, bool& changed) {
        changed = true;
        return record_into(view, e);
    });
}

bool resume_table_lookup(DisplaySettings* s) {
    if (!s) return false;
    return with_table([&](uint8_t* view, bool&) { return lookup_in(view, s); }) == 1;
}

extern "C" void* zefReader_getSharedMemFile(void) {
    std::lock_guard<std::mutex> guard(g_area_made);
    if (!g_area) {
        std::string folder = shared_data_folder() + "/QMT";
        SharedAreaNames names;
        if (ensure_folder(folder)) names.file_path = folder + "/zefreader_share.mem";
        names.shm_name = "/ZefReader_SharedMem";
        names.lock_name = "/ZefReader_SharedMem_Mutex";
        g_area = shared_area_open(names, FILE_SIZE);
    }
    return g_area;
}
