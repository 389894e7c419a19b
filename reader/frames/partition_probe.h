// A cheap look at a ZEF file: the same checks opening it makes, from its
// header, section table, section headers and index header alone.
#pragma once

#include <cstdint>

struct PartitionProbe {
    bool opens;          // opening the file would succeed
    int32_t n_entries;   // entries its index holds (0 without an index)
    uint32_t first_time; // the data section header's first and last times
    uint32_t last_time;
};

// Reads only the fixed-size parts of the file and checks the index against
// the file's length instead of loading it, so the cost does not grow with the
// index. The answer matches partition_open(): `opens` is true exactly when a
// full open succeeds, and then the other fields equal what the opened
// context holds.
PartitionProbe partition_probe(const char* path);
