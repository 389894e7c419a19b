// Examining a partition file for repair: where its data section and its
// other sections are, what its own index claims, which whole records its
// data section holds, and the index entries the file's layout makes for
// them. Also the export that ties examining and writing together.
#include "store/partition_repair.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <utility>

#include "services/log.h"
#include "store/file_io.h"
#include "store/index_layout.h"
#include "store/stale_records.h"

using record_scan::FileBytes;
using record_scan::Found;

namespace {

constexpr uint32_t AUDIO_RECORD_TYPE = 4;

struct Examined {
    FileHeader header{};
    std::vector<SectionEntry> table;
    const SectionEntry* first_of[SECTION_SLOTS] = {};
    uint64_t data_at = 0;
    DataHeader data{};
    int index_type = 0;  // 0: not known from the file
    std::set<std::pair<uint32_t, uint32_t>> old_entries;  // (record offset, length)
};

template <typename T>
bool read_at(FileBytes& b, uint64_t pos, T* out) {
    const uint8_t* p = b.get(pos, sizeof(T));
    if (!p) return false;
    std::memcpy(out, p, sizeof(T));
    return true;
}

// The table as far as the file holds it; the first entry of a type counts,
// as the reader takes it.
void read_table(FileBytes& b, Examined* x) {
    const int32_t n = x->header.n_sections;
    if (n <= 0 || static_cast<uint64_t>(n) * sizeof(SectionEntry) > b.size() - sizeof(FileHeader)) return;
    const uint8_t* p = b.get(sizeof(FileHeader), static_cast<uint32_t>(n) * sizeof(SectionEntry));
    if (!p) return;
    x->table.resize(static_cast<size_t>(n));
    std::memcpy(x->table.data(), p, x->table.size() * sizeof(SectionEntry));
    for (const SectionEntry& e : x->table)
        if (e.type >= SECTION_DATA && e.type <= SECTION_XML && !x->first_of[e.type]) x->first_of[e.type] = &e;
}

// The data section header: where the table says, else where this library's
// writer puts it (after the table, or after a table of two entries).
bool find_data_header(FileBytes& b, Examined* x) {
    std::vector<uint64_t> places;
    if (const SectionEntry* e = x->first_of[SECTION_DATA]) places.push_back(static_cast<uint32_t>(e->offset));
    if (!x->table.empty()) places.push_back(sizeof(FileHeader) + x->table.size() * sizeof(SectionEntry));
    places.push_back(sizeof(FileHeader) + 2 * sizeof(SectionEntry));
    for (uint64_t at : places) {
        if (read_at(b, at, &x->data) && x->data.magic_no == DATA_MAGIC_NO) {
            x->data_at = at;
            return true;
        }
    }
    return false;
}

uint64_t records_begin(const FileBytes& b, const Examined& x) {
    const uint64_t first = x.data_at + sizeof(DataHeader);
    const int32_t gap = x.data.offset;
    return gap > 0 && static_cast<uint64_t>(gap) <= b.size() - std::min(b.size(), first) ? first + gap : first;
}

// What the file's own index claims: its entry count (0 for none, -1 when it
// cannot be read) and the records it describes. Its layout is kept even when
// its entries are damaged.
int32_t read_old_index(FileBytes& b, Examined* x) {
    const SectionEntry* e = x->first_of[SECTION_INDEX];
    if (!e || e->offset == 0 || e->size == 0) return 0;
    const uint64_t at = static_cast<uint32_t>(e->offset);
    IndexHeader h;
    if (!read_at(b, at, &h)) return -1;
    const IndexOps* ops = index_ops_create(h.index_type);
    if (!ops) return -1;
    // A header whose magic was hit still names its layout when its entry
    // size agrees.
    if (h.magic_no != INDEX_MAGIC_NO) {
        if (h.entry_size == ops->entry_size()) x->index_type = h.index_type;
        index_ops_release(ops);
        return -1;
    }
    x->index_type = h.index_type;
    const uint64_t start = at + sizeof h + static_cast<uint64_t>(std::max(h.offset, 0));
    const uint64_t bytes = static_cast<uint64_t>(std::max(h.n_entries, 0)) * static_cast<uint64_t>(h.entry_size);
    int32_t claimed = h.n_entries;
    if (h.n_entries < 0 || h.entry_size < ops->entry_size() || start > b.size() || bytes > b.size() - start) {
        claimed = -1;
    } else {
        for (int32_t i = 0; i < h.n_entries; ++i) {
            const uint8_t* entry = b.get(start + static_cast<uint64_t>(i) * h.entry_size, static_cast<uint32_t>(h.entry_size));
            if (!entry) {
                claimed = -1;
                break;
            }
            uint32_t size = 0;
            const int offset = ops->info(entry, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
            x->old_entries.insert({static_cast<uint32_t>(offset), size});
        }
    }
    index_ops_release(ops);
    return claimed;
}

// Sections after the data end the records' area: those whose headers are
// where the table says, and one whose header was hit but which begins where
// the table's data section ends (two fields that agree). The text, database
// and xml sections with sound headers are kept.
uint64_t records_end(FileBytes& b, const Examined& x, uint64_t begin, std::vector<KeptSection>* kept) {
    const SectionEntry* data = x.first_of[SECTION_DATA];
    const uint64_t data_end = data && static_cast<uint32_t>(data->offset) == x.data_at && data->size > 0
                                  ? x.data_at + static_cast<uint32_t>(data->size)
                                  : 0;
    uint64_t end = b.size();
    for (int t = SECTION_INDEX; t <= static_cast<int>(SECTION_XML); ++t) {
        const SectionEntry* e = x.first_of[t];
        if (!e || e->offset == 0 || e->size == 0) continue;
        const uint64_t at = static_cast<uint32_t>(e->offset);
        const uint32_t magics[] = {INDEX_MAGIC_NO, TEXT_MAGIC_NO, DATABASE_MAGIC_NO, XML_MAGIC_NO};
        uint32_t magic = 0;
        const bool sound = read_at(b, at, &magic) && magic == magics[t - SECTION_INDEX];
        if (at > begin && (sound || at == data_end)) end = std::min(end, at);
        const uint64_t size = static_cast<uint32_t>(e->size);
        if (sound && t != SECTION_INDEX && size >= sizeof(TextHeader) && size <= b.size() - at)
            kept->push_back({static_cast<uint32_t>(t), at, static_cast<uint32_t>(size)});
    }
    return end;
}

// The layout of the scan's index, when the records ended at one.
int layout_found_by_scan(FileBytes& b, int64_t section_at) {
    IndexHeader h;
    if (section_at < 0 || !read_at(b, static_cast<uint64_t>(section_at), &h) || h.magic_no != INDEX_MAGIC_NO) return 0;
    return h.index_type;
}

// Time, record type and channel as the writer takes them from a record.
struct Facts {
    uint32_t time;
    int type;  // -1: none (layout records)
    int channel;
};

Facts facts_of(const uint8_t* record, record_scan::Kind kind) {
    if (kind == record_scan::KIND_AUDIO) {
        AudHeader a;
        std::memcpy(&a, record, sizeof a);
        return {a.session_time, static_cast<int>(AUDIO_RECORD_TYPE), static_cast<int>(static_cast<int64_t>(a.channel) - 1)};
    }
    if (kind == record_scan::KIND_LAYOUT) {
        LayoutHeader l;
        std::memcpy(&l, record, sizeof l);
        return {l.session_time, -1, 0};
    }
    PicHeader p;
    std::memcpy(&p, record, sizeof p);
    return {p.session_time, p.vid_format, static_cast<int>(static_cast<int64_t>(p.cam) - 1)};
}

void count_kind(ZefRepairReport* r, record_scan::Kind kind) {
    switch (kind) {
        case record_scan::KIND_PICTURE: ++r->pictures; break;
        case record_scan::KIND_TEXT: ++r->texts; break;
        case record_scan::KIND_AUDIO: ++r->audio; break;
        case record_scan::KIND_LAYOUT: ++r->layouts; break;
    }
}

// The order the layout's insert operation keeps a growing index in: each new
// entry goes after every entry not later than it, which is a stable sort by
// the layout's compare; done at once it stays fast however the records'
// times are ordered.
void keep_in_time_order(const IndexOps* ops, std::vector<uint8_t>* entries) {
    const size_t size = static_cast<size_t>(ops->entry_size());
    const size_t n = entries->size() / size;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    const uint8_t* e = entries->data();
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ops->compare(e + a * size, e + b * size) < 0; });
    std::vector<uint8_t> sorted(entries->size());
    for (size_t i = 0; i < n; ++i) std::memcpy(sorted.data() + i * size, e + order[i] * size, size);
    entries->swap(sorted);
}

// Makes each record's entry with the layout's own operations, at the offset
// the record gets in the copy, and keeps the records the layout describes;
// headers' times and masks follow as the writer keeps them.
bool build_index(FileBytes& b, const std::vector<Found>& found, RepairPlan* plan) {
    const int entry_size = plan->ops->entry_size();
    std::vector<uint8_t> entry(static_cast<size_t>(entry_size));
    uint32_t next = sizeof(DataHeader);
    bool first = true;
    for (const Found& f : found) {
        const uint8_t* record = b.get(f.pos, f.length);
        if (!record) return false;
        std::fill(entry.begin(), entry.end(), 0);
        plan->ops->add_entry(record, static_cast<int>(f.length), entry.data(), next);
        uint32_t size = 0;
        const int offset = plan->ops->info(entry.data(), 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
        if (static_cast<uint32_t>(offset) != next || size != f.length ||
            static_cast<uint64_t>(next) + f.length > INT32_MAX) {
            ++plan->report.left_out;
            plan->report.bytes_not_placed += f.length;
            continue;
        }
        const Facts facts = facts_of(record, f.kind);
        if (first) {
            plan->header.first_data_time = static_cast<int32_t>(facts.time);
            plan->data.first_data_time = facts.time;
            plan->data.data_type_mask = 0;
            first = false;
        }
        plan->header.last_data_time = static_cast<int32_t>(facts.time);
        plan->data.last_data_time = facts.time;
        if (facts.type >= 0) plan->data.data_type_mask |= facts.type;
        if (facts.type >= 0 && facts.type < 16 && facts.channel >= 0 && facts.channel < 32)
            plan->data.sequence_mask[facts.type] |= 1ULL << facts.channel;
        plan->entries.insert(plan->entries.end(), entry.begin(), entry.end());
        plan->placed.push_back(f);
        count_kind(&plan->report, f.kind);
        next += f.length;
    }
    if (plan->ops->insert) keep_in_time_order(plan->ops, &plan->entries);
    plan->data_bytes = next - sizeof(DataHeader);
    plan->data.n_entries = static_cast<int32_t>(plan->placed.size());
    plan->data.offset = 0;
    return true;
}

// The file's own index describes exactly the records found, and nothing
// else is wrong.
bool index_is_whole(const Examined& x, const RepairPlan& plan, const record_scan::Result& scan) {
    if (plan.report.index_entries < 0 || scan.bytes_not_placed != 0 || scan.cut_short ||
        x.old_entries.size() != scan.records.size() ||
        static_cast<size_t>(plan.report.index_entries) != scan.records.size())
        return false;
    for (const Found& f : scan.records) {
        const uint64_t rel = f.pos - x.data_at;
        if (!x.old_entries.count({static_cast<uint32_t>(rel), f.length})) return false;
    }
    return true;
}

}  // namespace

bool repair_examine(FileBytes& b, const char* path, RepairPlan* plan) {
    Examined x;
    if (!read_at(b, 0, &x.header) || x.header.magic_no != PARTITION_MAGIC_NO) {
        if (!b.failed()) log_message(LOG_DEBUG, "REPAIR: %s is not a ZEF file\n", path);
        else log_message(LOG_DEBUG, "REPAIR: failed to read %s\n", path);
        return false;
    }
    read_table(b, &x);
    if (!find_data_header(b, &x)) {
        log_message(LOG_DEBUG, "REPAIR: %s has no data section header\n", path);
        return false;
    }
    plan->report.index_entries = read_old_index(b, &x);
    const uint64_t begin = records_begin(b, x);
    const uint64_t end = records_end(b, x, begin, &plan->kept);
    record_scan::Result scan = record_scan::scan(b, begin, end);
    const size_t own = records_of_this_recording(b, scan.records);
    if (b.failed()) {
        log_message(LOG_DEBUG, "REPAIR: failed to read %s\n", path);
        return false;
    }
    if (own < scan.records.size()) {
        uint64_t stale_bytes = 0;
        for (size_t i = own; i < scan.records.size(); ++i) stale_bytes += scan.records[i].length;
        log_message(LOG_DEBUG,
                    "REPAIR: %s: %d records (%llu bytes) from offset %llu on are of an earlier recording (each "
                    "earlier than the file's first record, behind damaged bytes), left out\n",
                    path, static_cast<int>(scan.records.size() - own), static_cast<unsigned long long>(stale_bytes),
                    static_cast<unsigned long long>(scan.records[own].pos));
        scan.bytes_not_placed += stale_bytes;
        scan.data_end = scan.records[own - 1].pos + scan.records[own - 1].length;
        scan.records.resize(own);
    }
    plan->index_type = x.index_type ? x.index_type : layout_found_by_scan(b, scan.section_at);
    plan->ops = index_ops_create(plan->index_type);
    if (!plan->ops) plan->ops = index_ops_create(plan->index_type = IDX_64);
    plan->header = x.header;
    plan->data = x.data;
    ZefRepairReport& r = plan->report;
    r.index_type = plan->index_type;
    r.cut_short = scan.cut_short ? 1 : 0;
    r.cut_offset = scan.cut_offset;
    r.first_damage = scan.first_damage;
    r.bytes_not_placed = static_cast<int64_t>(scan.bytes_not_placed);
    r.data_end = static_cast<int64_t>(scan.data_end);
    plan->whole = index_is_whole(x, *plan, scan);
    if (!build_index(b, scan.records, plan)) {
        log_message(LOG_DEBUG, "REPAIR: failed to read %s\n", path);
        return false;
    }
    return true;
}

extern "C" int zefReader_repairPartition(const char* path, const char* out_path, ZefRepairReport* report) {
    if (report) std::memset(report, 0, sizeof *report);
    if (!path) return -1;
    struct stat st;
    if (out_path && ::lstat(out_path, &st) == 0) {
        log_message(LOG_DEBUG, "REPAIR: %s exists; the repaired copy needs a new name\n", out_path);
        return -1;
    }
    ZefFile* f = zf_open(path, "r");
    if (!f) {
        log_message(LOG_DEBUG, "REPAIR: failed to open %s\n", path);
        return -1;
    }
    const uint64_t size = zf_file_size64(f);
    // Positions in a ZEF file are 32-bit values.
    if (size > UINT32_MAX) {
        log_message(LOG_DEBUG, "REPAIR: %s is larger than a ZEF file can be\n", path);
        zf_close(f);
        return -1;
    }
    int result = -1;
    try {
        FileBytes bytes(f, size);
        RepairPlan plan;
        if (repair_examine(bytes, path, &plan)) {
            if (report) *report = plan.report;
            if (plan.whole || plan.placed.empty())
                result = 0;
            else if (!out_path || repair_write(bytes, plan, out_path))
                result = static_cast<int>(plan.placed.size());
        }
        index_ops_release(plan.ops);
    } catch (const std::bad_alloc&) {
        log_message(LOG_DEBUG, "REPAIR: out of memory for %s\n", path);
        result = -1;
    }
    zf_close(f);
    return result;
}
