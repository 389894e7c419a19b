// Recovering a partition file whose index does not describe its records: a
// file whose writer was killed before it wrote the index, or whose index or
// some records were damaged. The records found whole are copied, in their
// order, into a new file with an index rebuilt in the file's own layout by
// the layout's own operations, as the writer would have made it.
#pragma once

#include <cstdint>
#include <vector>

#include "store/format.h"
#include "store/record_scan.h"
#include "zefreader.h"

struct IndexOps;

// A section copied unchanged into the repaired file (text, database, xml).
struct KeptSection {
    uint32_t type;
    uint64_t at;    // file offset in the examined file
    uint32_t size;  // bytes, its header included
};

// What the repaired file will hold, worked out from the examined file.
struct RepairPlan {
    FileHeader header{};              // the examined file's, times made anew
    DataHeader data{};                // the examined file's, counts, times and masks made anew
    int index_type = IDX_64;
    const IndexOps* ops = nullptr;
    std::vector<record_scan::Found> placed;  // the records the copy holds, in order
    std::vector<uint8_t> entries;     // their index entries, in the order the layout keeps them
    uint32_t data_bytes = 0;          // their lengths added up
    std::vector<KeptSection> kept;
    bool whole = false;               // the file's own index already describes every record
    ZefRepairReport report{};
};

// Examines the open file `bytes` (named `path` in messages) and fills the
// plan. False, with the reason logged, when the file is not a ZEF file, has
// no data section header, or cannot be read.
bool repair_examine(record_scan::FileBytes& bytes, const char* path, RepairPlan* plan);

// Writes the plan's file to `out_path`, which must not exist, and flushes it
// to the disk. False, with the reason logged and nothing left behind, when
// it cannot.
bool repair_write(record_scan::FileBytes& bytes, const RepairPlan& plan, const char* out_path);
