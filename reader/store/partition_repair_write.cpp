// Writing the repaired copy of a partition file: header, section table, data
// header, the records found whole, the rebuilt index, then the text,
// database and xml sections kept unchanged; laid out as the writer lays out a
// finished file, and flushed to the disk before it counts as written.
#include <cstdio>
#include <cstring>

#include "services/log.h"
#include "store/file_io.h"
#include "store/index_layout.h"
#include "store/partition_repair.h"

namespace {

// A failure sticks: after one short write, later calls to put() write nothing and ok() stays
// false. That lets write_all ignore the single results and ask once at the end.
class Output {
  public:
    explicit Output(ZefFile* f) : f_(f) {}
    bool put(const void* p, uint32_t n) {
        ok_ = ok_ && zf_write(p, n, f_) == n;
        return ok_;
    }
    bool ok() const { return ok_; }

  private:
    ZefFile* f_;
    bool ok_ = true;
};

// Copies `size` bytes from `at` of the examined file.
bool copy_bytes(record_scan::FileBytes& b, Output& out, uint64_t at, uint64_t size) {
    constexpr uint32_t CHUNK = 1u << 20;
    // A size of 0 succeeds without reading. Larger ranges go in pieces of at most 1 MiB, so 2.5
    // MiB takes three rounds, the last of 512 KiB.
    while (size > 0) {
        const uint32_t n = size > CHUNK ? CHUNK : static_cast<uint32_t>(size);
        const uint8_t* p = b.get(at, n);
        if (!p || !out.put(p, n)) return false;
        at += n;
        size -= n;
    }
    return true;
}

bool write_all(record_scan::FileBytes& b, const RepairPlan& plan, ZefFile* f) {
    // The data and index sections are always present, even with no records placed; the kept ones
    // come on top.
    const int32_t n_sections = 2 + static_cast<int32_t>(plan.kept.size());
    const uint32_t entry_size = static_cast<uint32_t>(plan.ops->entry_size());
    const uint32_t index_bytes = static_cast<uint32_t>(plan.placed.size()) * entry_size;

    FileHeader header = plan.header;
    // The section table follows the header directly here, whatever offset the examined file had.
    header.offset = 0;
    header.n_sections = n_sections;
    std::vector<SectionEntry> table;
    const uint32_t data_at = sizeof(FileHeader) + 12u * static_cast<uint32_t>(n_sections);
    const uint32_t data_size = sizeof(DataHeader) + plan.data_bytes;
    table.push_back({SECTION_DATA, static_cast<int32_t>(data_at), static_cast<int32_t>(data_size)});
    // From here `at` runs ahead of the writing: each section starts where the one before ends, so
    // the table is right only if the puts below keep this order and these sizes. After the loop it
    // is the size of the whole file.
    uint32_t at = data_at + data_size;
    table.push_back({SECTION_INDEX, static_cast<int32_t>(at), static_cast<int32_t>(sizeof(IndexHeader) + index_bytes)});
    at += sizeof(IndexHeader) + index_bytes;
    for (const KeptSection& k : plan.kept) {
        table.push_back({k.type, static_cast<int32_t>(at), static_cast<int32_t>(k.size)});
        at += k.size;
    }
    IndexHeader index{};
    index.magic_no = INDEX_MAGIC_NO;
    index.n_entries = static_cast<int32_t>(plan.placed.size());
    index.entry_size = static_cast<int32_t>(entry_size);
    index.index_type = plan.index_type;

    Output out(f);
    out.put(&header, sizeof header);
    out.put(table.data(), static_cast<uint32_t>(table.size() * sizeof(SectionEntry)));
    out.put(&plan.data, sizeof plan.data);
    for (const record_scan::Found& r : plan.placed)
        if (!copy_bytes(b, out, r.pos, r.length)) return false;
    out.put(&index, sizeof index);
    out.put(plan.entries.data(), index_bytes);
    for (const KeptSection& k : plan.kept)
        if (!copy_bytes(b, out, k.at, k.size)) return false;
    // The size is set and the flush made only when every put succeeded; a failure of either fails
    // the whole copy.
    return out.ok() && zf_set_size(f, at) == 0 && zf_sync(f) == 0;
}

}  // namespace

bool repair_write(record_scan::FileBytes& b, const RepairPlan& plan, const char* out_path) {
    // The exclusive mode refuses an existing file, so the removal below can only hit a file
    // created by this call.
    ZefFile* f = zf_open(out_path, "wx");
    if (!f) {
        log_message(LOG_DEBUG, "REPAIR: failed to create %s\n", out_path);
        return false;
    }
    const bool ok = write_all(b, plan, f);
    zf_close(f);
    if (!ok) {
        log_message(LOG_DEBUG, "REPAIR: failed to write %s\n", out_path);
        std::remove(out_path);
    }
    return ok;
}
