// Looking at a ZEF file the way opening it does, without loading its index.
// A recorder folder holds hundreds of partitions with indexes of megabytes;
// building a file list needs only whether each one opens, how many entries
// it has and its first and last times.
#include "frames/partition_probe.h"

#include <cstring>
#include <memory>
#include <new>

#include "store/file_io.h"
#include "store/format.h"
#include "store/index_layout.h"

namespace {

struct FileCloser {
    void operator()(ZefFile* f) const { zf_close(f); }
};
using FileHandle = std::unique_ptr<ZefFile, FileCloser>;

// The entry size of the index layout `index_type`, 0 when the reader has
// no such layout.
int layout_entry_size(int32_t index_type) {
    const IndexOps* ops = index_ops_create(index_type);
    if (!ops) return 0;
    int size = ops->entry_size();
    index_ops_release(ops);
    return size;
}

bool read_at(ZefFile* f, uint32_t position, void* dst, uint32_t count) {
    return zf_seek(f, position, 0) == 0 && zf_read(dst, count, f) == count;
}

// The section slots as opening a file sets them: per type the first entry
// of that type in the table, or -1.
void find_slots(const SectionEntry* table, int32_t n, int32_t slot[SECTION_SLOTS]) {
    for (int t = 0; t < SECTION_SLOTS; ++t) slot[t] = -1;
    for (int32_t i = n - 1; i >= 0; --i) {
        uint32_t type = table[i].type;
        if (type >= SECTION_DATA && type <= SECTION_XML) slot[type] = i;
    }
}

}  // namespace

PartitionProbe partition_probe(const char* path) {
    PartitionProbe result{false, 0, 0, 0};
    FileHandle file(zf_open(path, "r"));
    if (!file) return result;
    ZefFile* f = file.get();
    const uint64_t file_size = zf_file_size64(f);

    FileHeader header;
    if (zf_read(&header, sizeof header, f) != sizeof header) return result;
    if (header.magic_no != PARTITION_MAGIC_NO) return result;

    // The section table follows the header; a table the file cannot hold
    // fails to load.
    if (header.n_sections < 0) return result;
    const uint64_t table_bytes = 12ull * static_cast<uint64_t>(header.n_sections);
    if (sizeof header + table_bytes > file_size) return result;
    std::unique_ptr<SectionEntry[]> table(new (std::nothrow) SectionEntry[header.n_sections ? header.n_sections : 1]);
    if (!table) return result;
    if (zf_read(table.get(), static_cast<uint32_t>(table_bytes), f) != table_bytes) return result;
    int32_t slot[SECTION_SLOTS];
    find_slots(table.get(), header.n_sections, slot);

    DataHeader data;
    std::memset(&data, 0, sizeof data);
    if (slot[SECTION_DATA] >= 0) {
        const SectionEntry& e = table[slot[SECTION_DATA]];
        if (!read_at(f, static_cast<uint32_t>(e.offset), &data, sizeof data)) return result;
        if (data.magic_no != DATA_MAGIC_NO) return result;
    }

    // Text, database and xml headers only need to be readable; a wrong magic
    // leaves the file usable.
    for (int type = SECTION_TEXT; type <= static_cast<int>(SECTION_XML); ++type) {
        if (slot[type] < 0) continue;
        const SectionEntry& e = table[slot[type]];
        if (e.size == 0 || e.offset == 0) continue;
        TextHeader other;
        if (!read_at(f, static_cast<uint32_t>(e.offset), &other, sizeof other)) return result;
    }

    IndexHeader index;
    std::memset(&index, 0, sizeof index);
    if (slot[SECTION_INDEX] >= 0) {
        const SectionEntry& e = table[slot[SECTION_INDEX]];
        if (e.size != 0 && e.offset != 0) {
            const uint32_t at = static_cast<uint32_t>(e.offset);
            if (!read_at(f, at, &index, sizeof index)) return result;
            if (index.magic_no != INDEX_MAGIC_NO) return result;
            const int layout_size = layout_entry_size(index.index_type);
            if (layout_size == 0 || index.n_entries < 0) return result;
            if (index.n_entries > 0) {
                // Each entry must hold a whole entry of its layout, and instead
                // of reading the entries: the file must be long enough to
                // hold them where opening would read them.
                if (index.entry_size < layout_size) return result;
                const uint64_t entries = static_cast<uint64_t>(index.n_entries) * static_cast<uint64_t>(index.entry_size);
                const uint64_t gap = index.offset > 0 ? static_cast<uint64_t>(index.offset) : 0;
                if (uint64_t(at) + sizeof index + gap + entries > file_size) return result;
            }
        }
    }

    result.opens = true;
    result.n_entries = index.n_entries;
    result.first_time = data.first_data_time;
    result.last_time = data.last_data_time;
    return result;
}
