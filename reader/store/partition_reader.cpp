// The partition reader: opens one ZEF file, checks and loads its header,
// section table, section headers and whole index, sorts the index into time
// order and reads the record under the cursor.
//
// Every size taken from the file is checked against what the file can hold
// before anything is allocated or read, so a damaged or hostile file is
// refused with its "Failed ..." message instead of a huge allocation.
#include <cstdlib>
#include <cstring>

#include "services/log.h"
#include "store/index_layout.h"
#include "store/index_sort.h"
#include "store/partition.h"

namespace {

// Headers and table entries are read straight into these structs, so a struct's size is also its
// size on disk. Adding or padding a member would shift every position computed from them.
constexpr uint32_t HEADER_SIZE = sizeof(FileHeader);
constexpr uint32_t ENTRY_BYTES = sizeof(SectionEntry);

// Each pointer is reset after its release, so a second call finds nothing left to free.
void release_loaded(PartitionContext* ctx) {
    std::free(ctx->sections);
    ctx->sections = nullptr;
    std::free(ctx->index_data);
    ctx->index_data = nullptr;
    index_ops_release(ctx->index_ops);
    ctx->index_ops = nullptr;
}

// Reads from the current file position, so it must run right after load_file has read the file
// header. A table left from an earlier load goes first, and on failure ctx->sections stays null.
int load_section_table(PartitionContext* ctx, uint64_t file_size) {
    std::free(ctx->sections);
    ctx->sections = nullptr;
    const int32_t n = ctx->header.n_sections;
    // The product is formed in unsigned arithmetic because a negative or huge n would overflow a
    // signed one. Until the 64-bit check below has passed, the value is fit only for the log.
    const int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(n) * ENTRY_BYTES);
    if (n < 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed p_malloc %d\n", bytes);
        return -1;
    }
    // A table longer than the rest of the file could never be read whole
    // (nor one beyond the 32-bit sizes of the file layer).
    const uint64_t table_bytes = static_cast<uint64_t>(n) * ENTRY_BYTES;
    if (table_bytes > file_size - HEADER_SIZE || table_bytes > 0x7FFFFFFFu) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread n_sections (%d)\n", n);
        return -1;
    }
    // With no entries ctx->sections stays null, which find_sections tolerates because its loop
    // then starts at -1 and never runs.
    if (n == 0) return 0;
    auto* table = static_cast<SectionEntry*>(std::malloc(static_cast<size_t>(bytes)));
    if (!table) {
        log_message(LOG_DEBUG, "PARTITION: Failed p_malloc %d\n", bytes);
        return -1;
    }
    if (zf_read(table, static_cast<uint32_t>(bytes), ctx->file) != static_cast<uint32_t>(bytes)) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread n_sections (%d)\n", n);
        std::free(table);
        return -1;
    }
    // Ownership passes to the context only once the whole table has been read; until then the
    // error path frees the local pointer.
    ctx->sections = table;
    return 0;
}

// Walking the table backwards lets the first entry of a repeated type win.
void find_sections(PartitionContext* ctx) {
    // The context is reused when stepping, so slots of the previous table must be cleared before
    // they could index the new one.
    for (int t = 0; t < SECTION_SLOTS; ++t) {
        ctx->section_slot[t] = -1;
        ctx->extra_reserve[t] = 0;
    }
    for (int i = ctx->header.n_sections - 1; i >= 0; --i) {
        const uint32_t type = ctx->sections[i].type;
        // The type comes from the file and is used as an array index, so the range test also
        // guards the write. If entries 1 and 4 share a type, the slot is set to 4 first and then
        // to 1.
        if (type >= SECTION_DATA && type <= SECTION_XML) ctx->section_slot[type] = i;
    }
}

// The result points into ctx->sections and is valid only until that table is freed or loaded
// again. Null means the file has no section of this type.
const SectionEntry* section(const PartitionContext* ctx, int type) {
    const int slot = ctx->section_slot[type];
    return slot < 0 ? nullptr : &ctx->sections[slot];
}

// A missing data section counts as success and leaves ctx->data and data_start_offset as they
// were. position_cursor and read_current therefore test the slot before using either.
int load_data_header(PartitionContext* ctx) {
    const SectionEntry* e = section(ctx, SECTION_DATA);
    if (!e) return 0;
    // This is the start of the section, in front of its DataHeader. Record offsets from the index
    // are counted from here, as read_current adds them to it.
    ctx->data_start_offset = e->offset;
    if (zf_seek(ctx->file, static_cast<uint32_t>(e->offset), 0) != 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed fseek data\n");
        return -1;
    }
    if (zf_read(&ctx->data, sizeof ctx->data, ctx->file) != sizeof ctx->data) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread data\n");
        return -1;
    }
    if (ctx->data.magic_no != DATA_MAGIC_NO) {
        log_message(LOG_DEBUG, "Invalid ZEF file: DATA_MAGIC_NO found 0x%08X, expected 0x%08X\n", ctx->data.magic_no,
                    DATA_MAGIC_NO);
        return -1;
    }
    return 0;
}

// Text, database and xml headers: a wrong magic only empties that section.
int load_other_header(PartitionContext* ctx, int type) {
    struct Kind {
        TextHeader* copy;
        uint32_t magic;
        const char* seek_failed;
        const char* read_failed;
        const char* bad_magic;
    };
    // Rows are picked by type - SECTION_TEXT, so they must stay in the order of the section type
    // values, and callers may pass only SECTION_TEXT to SECTION_XML.
    const Kind kinds[] = {
        {&ctx->text, TEXT_MAGIC_NO, "PARTITION: Failed fseek text\n", "PARTITION: Failed fread text\n",
         "Invalid ZEF file: TEXT_MAGIC_NO found 0x%08X, expected 0x%08X\n"},
        {&ctx->database, DATABASE_MAGIC_NO, "PARTITION: Failed fseek database\n", "PARTITION: Failed fread database\n",
         "Invalid ZEF file: DATABASE_MAGIC_NO found 0x%08X, expected 0x%08X\n"},
        {&ctx->xml, XML_MAGIC_NO, "PARTITION: Failed fseek database\n", "PARTITION: Failed fread database\n",
         "Invalid ZEF file: DATABASE_MAGIC_NO found 0x%08X, expected 0x%08X\n"},
    };
    const SectionEntry* e = section(ctx, type);
    if (!e) return 0;
    const Kind& k = kinds[type - SECTION_TEXT];
    // Clearing comes before the empty-section test, so an entry with zero size or offset yields a
    // zeroed header and not one from a file loaded earlier.
    std::memset(k.copy, 0, sizeof *k.copy);
    if (e->size == 0 || e->offset == 0) return 0;
    if (zf_seek(ctx->file, static_cast<uint32_t>(e->offset), 0) != 0) {
        log_message(LOG_DEBUG, "%s", k.seek_failed);
        return -1;
    }
    if (zf_read(k.copy, sizeof *k.copy, ctx->file) != sizeof *k.copy) {
        log_message(LOG_DEBUG, "%s", k.read_failed);
        return -1;
    }
    if (k.copy->magic != k.magic) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format comes from the table, where the compiler cannot check it: each bad_magic text
        // must take exactly two 32-bit values, the one found and the one expected.
        log_message(LOG_WARNING, k.bad_magic, k.copy->magic, k.magic);
#pragma GCC diagnostic pop
        std::memset(k.copy, 0, sizeof *k.copy);
    }
    return 0;
}

// Works in a fixed order: index header, layout operations, size checks, entries, fix-ups, sort.
// After a late failure the buffer stays with the context, where the next load or partition_close
// frees it.
int load_index(PartitionContext* ctx, uint64_t file_size) {
    const SectionEntry* e = section(ctx, SECTION_INDEX);
    std::free(ctx->index_data);
    ctx->index_data = nullptr;
    if (!e || e->offset == 0 || e->size == 0) {
        // A cleared header gives n_entries 0, so the range checks on the cursor refuse every
        // entry.
        std::memset(&ctx->index, 0, sizeof ctx->index);
        return 0;
    }
    const uint32_t at = static_cast<uint32_t>(e->offset);
    if (zf_seek(ctx->file, at, 0) != 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed fseek index\n");
        return -1;
    }
    const uint32_t got = zf_read(&ctx->index, sizeof ctx->index, ctx->file);
    if (got != sizeof ctx->index) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread index, %d (%d) %d\n", static_cast<int>(got),
                    static_cast<int>(sizeof ctx->index), e->offset);
        return -1;
    }
    if (ctx->index.magic_no != INDEX_MAGIC_NO) {
        log_message(LOG_DEBUG, "PARTITION: Failed INDEX_MAGIC_NO found 0x%08X, expected 0x%08X\n", ctx->index.magic_no,
                    INDEX_MAGIC_NO);
        return -1;
    }
    // The layout may differ from file to file, so the old operations are replaced. The new ones
    // are needed below for the entry size check, the fix-ups and the sort.
    index_ops_release(ctx->index_ops);
    ctx->index_ops = index_ops_create(ctx->index.index_type);
    if (!ctx->index_ops) {
        log_message(LOG_DEBUG, "PARTITION: Failed to initialise index functions\n");
        return -1;
    }
    const int32_t n = ctx->index.n_entries;
    const int32_t entry_size = ctx->index.entry_size;
    // The product of two 32-bit values always fits in 64 bits: 100000 entries of 50000 bytes give
    // 5000000000 here, where a 32-bit product would overflow before the limit below could refuse
    // it.
    const int64_t bytes = static_cast<int64_t>(n) * entry_size;
    if (n < 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed p_malloc (index_data) %d\n", static_cast<int>(bytes));
        return -1;
    }
    if (n == 0) return 0;  // an empty index needs no space
    // The layout's operations read a whole entry of their own size.
    if (entry_size < ctx->index_ops->entry_size()) {
        log_message(LOG_DEBUG, "PARTITION: Failed index entry_size %d, index type %d needs %d\n", entry_size,
                    ctx->index.index_type, ctx->index_ops->entry_size());
        return -1;
    }
    const uint64_t skip = ctx->index.offset > 0 ? static_cast<uint64_t>(ctx->index.offset) : 0;
    const uint64_t start = static_cast<uint64_t>(at) + sizeof ctx->index + skip;
    // The first test must come first, since file_size - start would wrap if start lay beyond the
    // end. With a file of 1000 bytes and start 900, at most 100 bytes of entries pass.
    if (start > file_size || static_cast<uint64_t>(bytes) > file_size - start || bytes > 0x7FFFFFFF) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread index_data\n");
        return -1;
    }
    ctx->index_data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (!ctx->index_data) {
        log_message(LOG_DEBUG, "PARTITION: Failed p_malloc (index_data) %d\n", static_cast<int>(bytes));
        return -1;
    }
    // This seek is relative to the end of the index header just read, so no other read or seek may
    // come between the two.
    if (skip && zf_seek(ctx->file, static_cast<uint32_t>(skip), 1) != 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed fseek index\n");
        return -1;
    }
    if (zf_read(ctx->index_data, static_cast<uint32_t>(bytes), ctx->file) != static_cast<uint32_t>(bytes)) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread index_data\n");
        return -1;
    }
    // Entries are stepped by the file's entry_size, which may be larger than the layout's own. The
    // fix-ups run before the sort so that it compares fixed-up entries.
    for (int32_t i = 0; i < n; ++i) ctx->index_ops->load_fixup(ctx->index_data + static_cast<size_t>(i) * entry_size);
    if (!index_sort(ctx->index_data, n, entry_size, ctx->index_ops)) {
        log_message(LOG_DEBUG, "PARTITION: Failed p_malloc (index_data) %d\n", static_cast<int>(bytes));
        return -1;
    }
    return 0;
}

// With both sections the cursor goes to the first entry (or, stepping
// backwards, the last) and the file to the first record.
int position_cursor(PartitionContext* ctx, int step) {
    // Without both sections no record can be reached; the cursor stays as it was and read_current
    // answers -4.
    if (ctx->section_slot[SECTION_DATA] < 0 || ctx->section_slot[SECTION_INDEX] < 0) return 0;
    uint32_t pos;
    // Stepping back into ten entries selects entry 9. An empty index takes the other branch, so
    // the cursor becomes 0 and not -1.
    if (step < 0 && ctx->index.n_entries > 0) {
        ctx->current_entry = ctx->index.n_entries - 1;
        pos = static_cast<uint32_t>(ctx->data_start_offset) + static_cast<uint32_t>(ctx->index.offset);
    } else {
        ctx->current_entry = 0;
        pos = static_cast<uint32_t>(ctx->data_start_offset) + sizeof(DataHeader) +
              static_cast<uint32_t>(ctx->data.offset);
    }
    if (zf_seek(ctx->file, pos, 0) != 0) {
        log_message(LOG_DEBUG, "PARTITION: Failed fseek data\n");
        return -1;
    }
    // Mirrors the real file pointer, which lets read_current leave out a seek. Code that moves the
    // file pointer must keep this value in step.
    ctx->current_file_pos = static_cast<int32_t>(pos);
    return 0;
}

// The order matters: the table follows the header directly, the slots need the table, the section
// headers need the slots, and the cursor needs the data and index headers.
int load_file(PartitionContext* ctx, int step) {
    if (zf_read(&ctx->header, sizeof ctx->header, ctx->file) != sizeof ctx->header) {
        log_message(LOG_DEBUG, "PARTITION: Failed fread (p)\n");
        return -1;
    }
    if (ctx->header.magic_no != PARTITION_MAGIC_NO) {
        log_message(LOG_ERROR, "Invalid ZEF file: PARTITION_MAGIC_NO found 0x%08X, expected 0x%08X\n",
                    ctx->header.magic_no, PARTITION_MAGIC_NO);
        return -1;
    }
    const uint64_t file_size = zf_file_size64(ctx->file);
    if (load_section_table(ctx, file_size) != 0) return -1;
    find_sections(ctx);
    if (load_data_header(ctx) != 0) return -1;
    for (int type = SECTION_TEXT; type <= static_cast<int>(SECTION_XML); ++type)
        if (load_other_header(ctx, type) != 0) return -1;
    if (load_index(ctx, file_size) != 0) return -1;
    if (position_cursor(ctx, step) != 0) return -1;
    ctx->file_size = static_cast<int32_t>(zf_file_size(ctx->file));
    return 0;
}

}  // namespace

// The caller owns the result and ends it with partition_close. calloc makes every pointer null, so
// a failure at any stage can go through the same close.
PartitionContext* partition_open(const char* name, int file_no) {
    auto* ctx = static_cast<PartitionContext*>(std::calloc(1, sizeof(PartitionContext)));
    // A longer name would have to be cut, and then name another file.
    if (!ctx || !name || std::strlen(name) >= sizeof ctx->name) {
        log_message(LOG_DEBUG, "PARTITION: partition_open failed fopen %s\n", name ? name : "(null)");
        std::free(ctx);
        return nullptr;
    }
    ctx->mode = 1;
    ctx->file_no = file_no;
    std::strcpy(ctx->name, name);
    // calloc left 0 here, which is a valid table position; only -1 means that the section is
    // absent.
    for (int t = 0; t < SECTION_SLOTS; ++t) ctx->section_slot[t] = -1;
    if (partition_step_file(ctx, 0) != 0) {
        partition_close(ctx);
        return nullptr;
    }
    return ctx;
}

// On failure the context still belongs to the caller, with ctx->file null and file_no already
// moved by step.
int partition_step_file(PartitionContext* ctx, int step) {
    if (!ctx) return -1;
    const int next = ctx->file_no + step;
    log_message(LOG_DEBUG, "PARTITION: partition_step_file %d => %d\n", ctx->file_no, next);
    ctx->file_no = next;
    zf_close(ctx->file);
    ctx->file = zf_open(ctx->name, "r");
    if (!ctx->file) {
        log_message(LOG_DEBUG, "PARTITION: partition_step_file failed fopen (%s)\n", ctx->name);
        return -1;
    }
    if (load_file(ctx, step) != 0) {
        // The pointer must be cleared after closing, or the next step or partition_close would
        // close the same file again.
        zf_close(ctx->file);
        ctx->file = nullptr;
        return -1;
    }
    return 0;
}

void partition_close(PartitionContext* ctx) {
    if (!ctx) return;
    zf_close(ctx->file);
    release_loaded(ctx);
    std::free(ctx->text_buffer);
    std::free(ctx);
}

// Hands out the context's own index buffer, not a copy: the caller must not free it, and it ends
// with the next step or close. Either output pointer may be null.
int partition_get_position(PartitionContext* ctx, uint8_t** index_data, int* n_entries) {
    if (!ctx) return -1;
    if (index_data) *index_data = ctx->index_data;
    if (n_entries) *n_entries = ctx->index.n_entries;
    return ctx->current_entry;
}

// Neither checks the range nor moves the file. A bad position is refused when the entry is used,
// and read_current seeks if needed.
void partition_set_position(PartitionContext* ctx, int n) {
    if (ctx) ctx->current_entry = n;
}

// On success returns what the layout's info operation gives, which read_current takes as the
// record's offset within the data section.
int partition_get_index_info(PartitionContext* ctx, int copy_mode, int* channel, uint32_t* size, uint32_t* time,
                             int* ms, uint32_t* flags, uint8_t* text_out) {
    if (!ctx || !ctx->index_data) {
        log_message(LOG_DEBUG, "PARTITION: partition_get_index_info - no index data present.\n");
        return -1;
    }
    if (!ctx->index_ops || !ctx->index_ops->info) {
        log_message(LOG_DEBUG, "PARTITION: partition_get_index_info - no index info function defined.\n");
        return -1;
    }
    const int n = ctx->index.n_entries;
    if (ctx->current_entry < 0 || ctx->current_entry >= n) {
        log_message(LOG_DEBUG, "PARTITION: partition_get_index_info - entry %d outside 0..%d.\n", ctx->current_entry,
                    n - 1);
        return -1;
    }
    const uint8_t* entry = ctx->index_data + static_cast<size_t>(ctx->current_entry) * ctx->index.entry_size;
    return ctx->index_ops->info(entry, copy_mode, channel, size, time, ms, flags, text_out);
}

namespace {

// Reads the current entry's record, at most `capacity` bytes of it: the
// first `split` bytes to buffer, the rest `gap` bytes further on.
int read_current(PartitionContext* ctx, uint8_t* buffer, int capacity, uint32_t split, uint32_t gap) {
    // Results below zero tell the causes apart: -4 no context, section or usable entry, -3 cursor
    // out of range, -2 failed seek, -1 missing buffer or short read.
    if (!ctx || ctx->section_slot[SECTION_DATA] < 0 || ctx->section_slot[SECTION_INDEX] < 0) return -4;
    if (ctx->current_entry < 0 || ctx->current_entry >= ctx->index.n_entries) return -3;
    uint32_t size = 0;
    const int offset = partition_get_index_info(ctx, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
    if (offset < 0) return -4;
    // Without this a negative capacity would turn into a huge unsigned limit in the next
    // comparison.
    if (capacity < 0) capacity = 0;
    // A record longer than the capacity is cut without an error: size 5000 with capacity 4096
    // reads and returns 4096.
    const uint32_t count = size > static_cast<uint32_t>(capacity) ? static_cast<uint32_t>(capacity) : size;
    if (count > 0 && !buffer) return -1;
    const uint32_t pos = static_cast<uint32_t>(ctx->data_start_offset) + static_cast<uint32_t>(offset);
    // Records read in file order need no seek: 300 bytes read at 2000 leave the position at 2300,
    // where an adjoining record begins.
    if (pos != static_cast<uint32_t>(ctx->current_file_pos)) {
        if (zf_seek(ctx->file, pos, 0) != 0) return -2;
        ctx->current_file_pos = static_cast<int32_t>(pos);
    }
    // With split 100, gap 20 and count 250, 100 bytes go to the start and 150 to buffer + 120.
    // With count 60 the second part is empty.
    const uint32_t first = count < split ? count : split;
    const uint32_t got = gap == 0 ? zf_read(buffer, count, ctx->file)
                                  : zf_read_split(buffer, first, buffer + split + gap, count - first, ctx->file);
    if (got < count) {
        // The file pointer moved by `got`: the next read must seek again.
        ctx->current_file_pos = -1;
        return -1;
    }
    ctx->current_file_pos = static_cast<int32_t>(pos + got);
    return static_cast<int>(got);
}

}  // namespace

int partition_read_entry(PartitionContext* ctx, uint8_t* buffer, int capacity) {
    return read_current(ctx, buffer, capacity, 0, 0);
}

// Here capacity covers the whole buffer including the gap. With capacity 1000 and gap 24 at most
// 976 record bytes are read, so a split record ends within the 1000.
int partition_read_entry_around(PartitionContext* ctx, uint8_t* buffer, int capacity, uint32_t split, uint32_t gap) {
    if (capacity < 0 || static_cast<uint32_t>(capacity) < gap) return -1;
    return read_current(ctx, buffer, capacity - static_cast<int>(gap), split, gap);
}
