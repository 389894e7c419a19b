// The partition writer: appends frame records to the data section of a
// pre-sized file, keeps the index (layout 5) in memory and in time order, and
// when a file is full finishes it (index, header, exact size) and goes on in
// the next numbered file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "services/log.h"
#include "store/index_layout.h"
#include "store/partition.h"

namespace {

int g_partition_size_mb = PARTITION_SIZE_DEFAULT_MB;

constexpr int32_t INDEX_HEADER_BYTES = sizeof(IndexHeader);
// Writer state bit beside bit 0 (first record pending) and bit 1 (file
// open): a failed record could not be undone, so the file position no longer
// matches the data section's size and the file takes no more records.
constexpr int32_t FLAG_POSITION_LOST = 0x4;

bool has_section(const PartitionContext* ctx, int type) { return ctx->section_slot[type] >= 0; }
SectionEntry& entry_of(PartitionContext* ctx, int type) { return ctx->sections[ctx->section_slot[type]]; }

TextHeader* other_header(PartitionContext* ctx, int type) {
    switch (type) {
        case SECTION_TEXT: return &ctx->text;
        case SECTION_DATABASE: return &ctx->database;
        default: return &ctx->xml;
    }
}

// Bytes the text, database and xml sections take: header, gap, payload and
// what the writer reserved beyond it.
int64_t other_sections_size(PartitionContext* ctx) {
    int64_t total = 0;
    for (int t = SECTION_TEXT; t <= static_cast<int>(SECTION_XML); ++t) {
        if (!has_section(ctx, t)) continue;
        const TextHeader* h = other_header(ctx, t);
        total += static_cast<int64_t>(sizeof(TextHeader)) + h->gap + ctx->extra_reserve[t] + h->length;
    }
    return total;
}

// Bytes the finished file uses.
int64_t used_size(PartitionContext* ctx) {
    int64_t size = static_cast<int64_t>(sizeof(FileHeader)) + 12LL * ctx->header.n_sections + ctx->header.offset;
    if (has_section(ctx, SECTION_DATA)) size += entry_of(ctx, SECTION_DATA).size;
    if (has_section(ctx, SECTION_INDEX))
        size += INDEX_HEADER_BYTES + ctx->index.offset + static_cast<int64_t>(ctx->index.n_entries) * ctx->index.entry_size;
    return size + other_sections_size(ctx);
}

// A reused file is not cleared: gaps are written, not skipped. False when
// they could not be written.
bool write_zeros(ZefFile* f, int64_t count) {
    static const uint8_t zeros[4096] = {};
    while (count > 0) {
        const uint32_t n = count > static_cast<int64_t>(sizeof zeros) ? sizeof zeros : static_cast<uint32_t>(count);
        if (zf_write(zeros, n, f) != n) return false;
        count -= n;
    }
    return true;
}

// Writes all `count` bytes, taking up a short write where it stopped; the
// bytes that reached the file.
uint32_t write_fully(ZefFile* f, const uint8_t* p, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const uint32_t n = zf_write(p + done, count - done, f);
        if (n == 0) break;
        done += n;
    }
    return done;
}

// The text, database and xml sections follow the index, each a header, its
// zero gap, the pending payload (text only) and the reserved space. A section
// that could not be written whole is described as empty. False when one
// could not.
bool write_other_sections(PartitionContext* ctx) {
    bool ok = true;
    for (int t = SECTION_TEXT; t <= static_cast<int>(SECTION_XML); ++t) {
        if (!has_section(ctx, t)) continue;
        TextHeader* h = other_header(ctx, t);
        const bool text = t == SECTION_TEXT && ctx->text_buffer && ctx->text_length > 0;
        h->length = text ? ctx->text_length : 0;
        SectionEntry& e = entry_of(ctx, t);
        e.offset = static_cast<int32_t>(zf_tell(ctx->file));
        e.size = static_cast<int32_t>(sizeof(TextHeader)) + h->gap + h->length + ctx->extra_reserve[t];
        bool whole = zf_write(h, sizeof *h, ctx->file) == sizeof *h && write_zeros(ctx->file, h->gap);
        if (whole && text)
            whole = zf_write(ctx->text_buffer, static_cast<uint32_t>(h->length), ctx->file) ==
                    static_cast<uint32_t>(h->length);
        if (whole) whole = write_zeros(ctx->file, ctx->extra_reserve[t]);
        if (!whole) {
            e.offset = 0;
            e.size = 0;
            ok = false;
        }
    }
    return ok;
}

// Index, other sections, header and size: what makes a file complete. The
// results of the index and header writes are logged when `report` is set.
// False when any part could not be written: the file then describes only
// what it holds (see partition_input_write_index), but not all of it.
bool finish_file(PartitionContext* ctx, bool report) {
    bool ok = true;
    int rc = partition_input_write_index(ctx);
    if (rc != 0) {
        ok = false;
        if (report) log_message(LOG_DEBUG, "PARTITION: partition_input_write_index() returned error %d\n", rc);
    }
    if (!write_other_sections(ctx)) ok = false;
    rc = partition_write_header(ctx);
    if (rc < 0) {
        ok = false;
        if (report) log_message(LOG_DEBUG, "PARTITION: partition_write_header() returned error %d\n", rc);
    }
    const uint32_t used = static_cast<uint32_t>(used_size(ctx));
    if (zf_set_size(ctx->file, used) != 0) {
        log_message(LOG_DEBUG, "PARTITION: cannot cut file %d to its used size %d\n", ctx->file_no,
                    static_cast<int>(used));
        ok = false;
    }
    return ok;
}

int clamp_partition_size_mb() {
    if (g_partition_size_mb <= 4) g_partition_size_mb = PARTITION_SIZE_MIN_MB;
    if (g_partition_size_mb > PARTITION_SIZE_MAX_MB) g_partition_size_mb = PARTITION_SIZE_MAX_MB;
    return g_partition_size_mb;
}

enum class Presized { no, created, reused };

// A file of the partition size is kept as it is (it is cut when finished);
// a missing or shorter one is made anew.
Presized extend_file(const char* name) {
    const uint32_t size = static_cast<uint32_t>(clamp_partition_size_mb()) * 1048576u;
    struct stat st;
    if (::stat(name, &st) == 0 && static_cast<uint64_t>(st.st_size) >= size) return Presized::reused;
    log_message(LOG_DEBUG, "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!PARTITION: partition_extend_file, to extend (%s) %d\n", name,
                static_cast<int>(size));
    return zf_create_filled(name, size) == size ? Presized::created : Presized::no;
}

// The space of a reused file is made sure of before records count on it: a
// file from before may be sparse, and writing into its holes on a full disk
// would fail only at the index, after every record was reported written.
bool reserve_reused(ZefFile* f, const char* name) {
    const uint32_t size = zf_file_size(f);
    if (zf_reserve(f, size) == 0) return true;
    log_message(LOG_DEBUG, "PARTITION: partition_extend_file, cannot reserve (%s) %d\n", name, static_cast<int>(size));
    return false;
}

void free_write_context(PartitionContext* ctx) {
    index_ops_release(ctx->index_ops);
    zf_close(ctx->file);
    std::free(ctx->sections);
    std::free(ctx->index_data);
    std::free(ctx->text_buffer);
    std::free(ctx);
}

}  // namespace

void partition_set_size_mb(int megabytes) { g_partition_size_mb = megabytes; }
int partition_get_size_mb() { return g_partition_size_mb; }

PartitionContext* partition_write_initialise(const char* base_name, int section_flags, int max_index_entries,
                                             int index_type) {
    const IndexOps* ops = index_ops_create(index_type);
    if (!ops) return nullptr;
    const int wanted = section_flags & 0x1F;
    const bool want_index = (wanted & PARTITION_WANT_INDEX) != 0;
    // The in-memory index needs room for at least one entry, and the name
    // must fit whole: a cut name would write other files.
    if (!wanted || !base_name || std::strlen(base_name) >= sizeof(PartitionContext::name) ||
        (want_index && max_index_entries < 1)) {
        index_ops_release(ops);
        return nullptr;
    }
    auto* ctx = static_cast<PartitionContext*>(std::calloc(1, sizeof(PartitionContext)));
    int n_sections = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (wanted & (1 << bit)) ++n_sections;
    const size_t entry_size = static_cast<size_t>(ops->entry_size());
    if (ctx) {
        ctx->index_ops = ops;
        ctx->sections = static_cast<SectionEntry*>(std::calloc(static_cast<size_t>(n_sections), sizeof(SectionEntry)));
        if (want_index) ctx->index_data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(max_index_entries), entry_size));
    }
    if (!ctx || !ctx->sections || (want_index && !ctx->index_data)) {
        if (ctx) free_write_context(ctx);
        else index_ops_release(ops);
        return nullptr;
    }
    // The table lists the sections asked for in the order data, index,
    // text, database, xml.
    for (int t = 0; t < SECTION_SLOTS; ++t) ctx->section_slot[t] = -1;
    int slot = 0;
    for (int t = SECTION_DATA; t <= static_cast<int>(SECTION_XML); ++t) {
        if (!(wanted & (1 << (t - 1)))) continue;
        ctx->section_slot[t] = slot;
        ctx->sections[slot].type = static_cast<uint32_t>(t);
        ++slot;
    }
    ctx->filemode = 1;
    ctx->header.magic_no = PARTITION_MAGIC_NO;
    ctx->header.n_sections = n_sections;
    ctx->data_start_offset = static_cast<int32_t>(sizeof(FileHeader)) + 12 * n_sections;
    if (has_section(ctx, SECTION_DATA)) {
        entry_of(ctx, SECTION_DATA).offset = ctx->data_start_offset;
        entry_of(ctx, SECTION_DATA).size = sizeof(DataHeader);
        ctx->data.magic_no = DATA_MAGIC_NO;
        ctx->data.n_data_types = 16;
    }
    const uint32_t magics[] = {TEXT_MAGIC_NO, DATABASE_MAGIC_NO, XML_MAGIC_NO};
    for (int t = SECTION_TEXT; t <= static_cast<int>(SECTION_XML); ++t) {
        if (!has_section(ctx, t)) continue;
        other_header(ctx, t)->magic = magics[t - SECTION_TEXT];
        entry_of(ctx, t).size = sizeof(TextHeader);
    }
    ctx->index.magic_no = INDEX_MAGIC_NO;
    ctx->index.entry_size = static_cast<int32_t>(entry_size);
    ctx->index.index_type = index_type;
    ctx->max_index_entries = max_index_entries;
    ctx->mode = 0;
    std::strcpy(ctx->name, base_name);
    if (partition_step_write_file(ctx, 0) != 0) {
        free_write_context(ctx);
        return nullptr;
    }
    return ctx;
}

int partition_step_write_file(PartitionContext* ctx, int step) {
    if (!ctx) return -1;
    const int next = ctx->file_no + step;
    log_message(LOG_DEBUG, "PARTITION: partition_step_write_file %d => %d\n", ctx->file_no, next);
    const std::string name = partition_file_name(ctx->name, next);
    const int finished = ctx->file ? partition_close_write_file(ctx) : 0;
    ctx->file_no = next;
    ctx->flags = 0;
    ctx->file_size = 0;
    // A file that could not be pre-sized is not used: records would run past
    // the space the writer counts on.
    const Presized presized = extend_file(name.c_str());
    ZefFile* f = presized != Presized::no ? zf_open(name.c_str(), "w") : nullptr;
    if (!f) {
        log_message(LOG_DEBUG, "PARTITION: partition_step_write_file, failed fopen (%s)\n", name.c_str());
        return -1;
    }
    if (presized == Presized::reused && !reserve_reused(f, name.c_str())) {
        zf_close(f);
        return -1;
    }
    ctx->file = f;
    ctx->flags = 3;
    ctx->current_entry = 0;
    ctx->data.n_entries = 0;
    ctx->index.n_entries = 0;
    for (int i = 0; i < ctx->header.n_sections; ++i) {
        ctx->sections[i].offset = 0;
        ctx->sections[i].size = 0;
    }
    for (int t = 0; t < SECTION_SLOTS; ++t) ctx->extra_reserve[t] = 0;
    ctx->data_start_offset = static_cast<int32_t>(sizeof(FileHeader)) + 12 * ctx->header.n_sections;
    if (has_section(ctx, SECTION_DATA)) {
        entry_of(ctx, SECTION_DATA).offset = ctx->data_start_offset;
        entry_of(ctx, SECTION_DATA).size = static_cast<int32_t>(sizeof(DataHeader)) + ctx->data.offset;
    }
    // Records go directly after the header; one written only in part would
    // leave them at the wrong place.
    if (partition_write_header(ctx) < 0) {
        zf_close(ctx->file);
        ctx->file = nullptr;
        ctx->flags = 0;
        return -1;
    }
    ctx->file_size = static_cast<int32_t>(zf_file_size(ctx->file));
    return finished < 0 ? -2 : 0;
}

int partition_write_data(PartitionContext* ctx, const uint8_t* record, int length, uint32_t time, int channel,
                         int type) {
    if (!ctx) return -1;
    const int data_slot = ctx->section_slot[SECTION_DATA], index_slot = ctx->section_slot[SECTION_INDEX];
    if (data_slot < 0 || index_slot < 0) {
        log_message(LOG_DEBUG, "partition_write_data aborted, data section = %d, index section = %d\n", data_slot,
                    index_slot);
        return -1;
    }
    if (!record || length < 0) return -1;
    const int64_t need = static_cast<int64_t>(length) + ctx->index.entry_size;
    const bool position_lost = (ctx->flags & FLAG_POSITION_LOST) != 0;
    auto fits = [&] {
        return ctx->index.n_entries < ctx->max_index_entries && ctx->file_size - used_size(ctx) >= need;
    };
    if (position_lost || !fits()) {
        // Stepping on from a file that is open and still empty cannot help:
        // the next one has the same size.
        const bool empty = ctx->file && ctx->index.n_entries == 0 && !position_lost;
        const int step = empty ? 0 : partition_step_write_file(ctx, 1);
        if (step == -1) {
            log_message(LOG_DEBUG, "PARTITION: partition_step_write_file failed\n");
            return -1;
        }
        // The new file is open, but the full one could not be finished: this
        // write reports it, and its record is not written. The next record
        // goes into the new file.
        if (step < 0) {
            log_message(LOG_DEBUG, "PARTITION: partition_write_data, file %d could not be finished\n",
                        ctx->file_no - 1);
            return -1;
        }
        if (!fits()) {
            log_message(LOG_DEBUG, "PARTITION: partition_write_data, record of %d bytes does not fit into %d bytes\n",
                        length, ctx->file_size);
            return -1;
        }
    }
    SectionEntry& data = entry_of(ctx, SECTION_DATA);
    const uint32_t record_offset = static_cast<uint32_t>(data.size);
    // The record is written before anything describes it: a record written
    // only in part is then simply not there, and the next one overwrites it.
    const uint32_t written = zf_write(record, static_cast<uint32_t>(length), ctx->file);
    if (written != static_cast<uint32_t>(length)) {
        log_message(LOG_DEBUG, "PARTITION: partition_write_data, fwrite returns %d of %d\n", static_cast<int>(written),
                    length);
        // Without the way back, a next record would not stand where its
        // entry says: this file takes no more records.
        if (zf_seek(ctx->file, static_cast<uint32_t>(ctx->data_start_offset) + record_offset, 0) != 0)
            ctx->flags |= FLAG_POSITION_LOST;
        return -1;
    }
    if (ctx->flags & 1) {
        ctx->data.first_data_time = time;
        ctx->data.data_type_mask = type;
        ctx->header.first_data_time = static_cast<int32_t>(time);
        ctx->flags &= ~1;
    }
    ctx->header.last_data_time = static_cast<int32_t>(time);
    ctx->data.last_data_time = time;
    ctx->data.data_type_mask |= type;
    uint8_t* entry = ctx->index_data + static_cast<size_t>(ctx->index.n_entries) * ctx->index.entry_size;
    // The in-memory index serves every file of the recording: a slot still
    // holds an entry of the previous file, and the layout fills only the
    // fields a record has (none for a record of unknown kind).
    std::memset(entry, 0, static_cast<size_t>(ctx->index.entry_size));
    ctx->index_ops->add_entry(record, length, entry, record_offset);
    ctx->data.n_entries += 1;
    ctx->index.n_entries += 1;
    if (ctx->index_ops->insert) ctx->index_ops->insert(ctx->index_data, ctx->index.n_entries);
    ctx->current_entry = ctx->data.n_entries;
    data.size += length;
    // Types of 16 or more and channels above 31 have no mask bit.
    if (type >= 0 && type < 16 && channel >= 0 && channel < 32) ctx->data.sequence_mask[type] |= 1ULL << channel;
    return length;
}

int partition_close_write_file(PartitionContext* ctx) {
    if (!ctx) return 0;
    const bool finished = !(ctx->file && (ctx->flags & 2)) || finish_file(ctx, true);
    zf_close(ctx->file);
    ctx->file = nullptr;
    ctx->flags = 0;
    return finished ? 0 : -1;
}

int partition_write_header(PartitionContext* ctx) {
    if (!ctx) return -1;
    const int rc = zf_seek(ctx->file, 0, 0);
    if (rc != 0) {
        log_message(LOG_DEBUG, "PARTITION: partition_write_header, fseek  0 returns %d\n", rc);
        return -1;
    }
    uint32_t n = zf_write(&ctx->header, sizeof ctx->header, ctx->file);
    if (n != sizeof ctx->header) {
        log_message(LOG_DEBUG, "PARTITION: partition_write_header, (header) fwrite returns %d\n", static_cast<int>(n));
        return -1;
    }
    const uint32_t table = 12u * static_cast<uint32_t>(ctx->header.n_sections);
    n = zf_write(ctx->sections, table, ctx->file);
    if (n != table) {
        log_message(LOG_DEBUG, "PARTITION: partition_write_header, (entries) fwrite returns %d\n", static_cast<int>(n));
        return -1;
    }
    int total = static_cast<int>(sizeof ctx->header + table);
    if (has_section(ctx, SECTION_DATA)) {
        n = zf_write(&ctx->data, sizeof ctx->data, ctx->file);
        if (n != sizeof ctx->data) {
            log_message(LOG_DEBUG, "PARTITION: partition_write_header, (data) fwrite returns %d\n", static_cast<int>(n));
            return -1;
        }
        total += static_cast<int>(sizeof ctx->data);
    }
    return total;
}

int partition_input_write_index(PartitionContext* ctx) {
    if (!ctx || !has_section(ctx, SECTION_INDEX)) return -1;
    ctx->index.offset = 0;
    SectionEntry& e = entry_of(ctx, SECTION_INDEX);
    const int32_t n = ctx->index.n_entries;
    const uint32_t entry_size = static_cast<uint32_t>(ctx->index.entry_size);
    const uint32_t bytes = static_cast<uint32_t>(n) * entry_size;
    // Directly after the last record: where the data section ends, also when
    // a failed record left the file position elsewhere.
    uint32_t at = zf_tell(ctx->file);
    bool placed = true;
    if (has_section(ctx, SECTION_DATA)) {
        const SectionEntry& data = entry_of(ctx, SECTION_DATA);
        const uint32_t data_end = static_cast<uint32_t>(data.offset) + static_cast<uint32_t>(data.size);
        if (at != data_end) placed = zf_seek(ctx->file, data_end, 0) == 0;
        at = data_end;
    }
    e.offset = static_cast<int32_t>(at);
    e.size = INDEX_HEADER_BYTES + static_cast<int32_t>(bytes);
    // Whatever cannot be written (a full disk, a file size limit) must not
    // be described: the header is rewritten for the entries that reached the
    // file, and without even an index header the file has no index.
    auto drop_index = [&] {
        e.offset = 0;
        e.size = 0;
        ctx->index.n_entries = 0;
        zf_seek(ctx->file, at, 0);
        return -1;
    };
    if (!placed || zf_write(&ctx->index, sizeof ctx->index, ctx->file) != sizeof ctx->index) {
        log_message(LOG_DEBUG, "PARTITION: partition_input_write_index, no index header written for %d entries\n", n);
        return drop_index();
    }
    const uint32_t written = write_fully(ctx->file, ctx->index_data, bytes);
    if (written == bytes) return 0;
    const int32_t kept = static_cast<int32_t>(written / entry_size);
    log_message(LOG_DEBUG, "PARTITION: partition_input_write_index, %d of %d entries written\n", kept, n);
    ctx->index.n_entries = kept;
    e.size = INDEX_HEADER_BYTES + static_cast<int32_t>(static_cast<uint32_t>(kept) * entry_size);
    if (zf_seek(ctx->file, at, 0) != 0 || zf_write(&ctx->index, sizeof ctx->index, ctx->file) != sizeof ctx->index)
        return drop_index();
    // What follows the index goes directly after the entries kept.
    zf_seek(ctx->file, at + static_cast<uint32_t>(e.size), 0);
    return -1;
}

int partition_close_write(PartitionContext* ctx) {
    if (!ctx) return 0;
    const bool finished = !(ctx->file && (ctx->flags & 2)) || finish_file(ctx, false);
    free_write_context(ctx);
    return finished ? 0 : -1;
}
