// What every fuzz target shares: a private folder per process (the
// library's shared data folder, the files a run writes), the library's log
// formatted and dropped, and small checks of what the library hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Makes "$TMPDIR/zef_fuzz_<name>_<pid>", points APPDATA at it, sends the
// library's messages to a callback that formats and drops them, and removes
// the folder when the process exits. Returns the folder.
const std::string& env_init(const char* name);
const std::string& env_dir();

// Writes the bytes as the whole file at path; false when it cannot.
bool write_file(const std::string& path, const uint8_t* data, size_t size);
std::vector<uint8_t> read_file(const std::string& path);
// Removes every plain file directly in `dir` whose name ends in `suffix`.
void remove_files(const std::string& dir, const char* suffix);

// Stops the fuzzer with a crash when `ok` is false, naming the broken rule
// (libFuzzer then keeps the input).
void require(bool ok, const char* rule);

// True when the text of at most `capacity` bytes at p holds its NUL.
bool terminated_within(const char* p, size_t capacity);

// The fuzzer's bytes as a C text (a QUERY_STRING is one): up to the first NUL.
std::string c_text(const uint8_t* data, size_t size);

}  // namespace fuzz
