// Recordings for the store benchmarks, in a temporary folder that is removed
// when the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store_bench {

// A fresh folder below $TMPDIR (or /tmp), removed at exit.
const std::string& temp_dir();

// A video record of `size` bytes in all (header, short text, payload).
std::vector<uint8_t> video_record(uint32_t size, uint32_t time, uint32_t ms);

// Writes `count` records of `record_size` bytes through the partition writer
// into base.zef, base_001.zef, ...; returns the names of the files written.
std::vector<std::string> write_recording(const std::string& base, int count, uint32_t record_size,
                                         int max_entries = 100000);

// Reverses the order of the index entries stored in a finished file.
void reverse_stored_index(const std::string& path);
// Reverses each block of `block` entries of the stored index in place (0:
// the whole index as one block).
void reverse_stored_index_blocks(const std::string& path, size_t block);

// Removes base.zef, base_001.zef, ... as far as they exist.
void remove_recording(const std::string& base);

uint64_t file_size(const std::string& path);

}  // namespace store_bench
