// What the recovery tests share: a varied recording, a writer in a child
// process that is killed while it writes, and reading back the records a
// file's index describes, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_records.h"

namespace zef_test {

// `count` records with rising times: pictures (three cameras, a text block
// with an activity mask and a frame number, a JPEG-shaped payload, every
// fifth with a bitmap block of two bitmaps), an audio block every seventh
// and a text record every eleventh. Sizes vary from about 0.5 to 7 KiB, so
// records cross page boundaries of the file.
std::vector<Bytes> varied_records(int count, unsigned seed);

// Writes `records` through the writing exports ("<base>.zef", "<base>_001.zef"
// ...; `per_file` records per file, files pre-sized to 5 MiB) in a child
// process. With kill_after_us >= 0 the child is killed with SIGKILL that
// long after it was started; with stop_after >= 0 it kills itself once that
// many records were written. `completed` counts the writes that had
// returned (the record in flight at the kill may be on the disk or not).
struct ChildRun {
    int completed = 0;
    bool killed = false;  // ended by SIGKILL, not by finishing
    double seconds = 0;   // from the start to the end of the child
};
ChildRun write_in_child(const std::string& base, const std::vector<Bytes>& records, int per_file,
                        long kill_after_us, int stop_after = -1);

// The same recording written to its end in this process, for comparing
// files byte for byte.
void write_whole(const std::string& base, const std::vector<Bytes>& records, int per_file);

// A record as a file's index describes it: the bytes, and the entry's time.
struct Stored {
    Bytes bytes;
    uint32_t time = 0;
    int ms = 0;
};
// The records of `path` in index order; false when it does not open.
bool read_stored(const std::string& path, std::vector<Stored>* out);

// Time and milliseconds a record carries in its own header.
void record_time(const Bytes& record, uint32_t* time, int* ms);

bool file_exists(const std::string& path);

// File offsets of the records in a file of this library's writer: after the
// header, a table of two entries and the data header.
std::vector<uint64_t> record_positions(const std::vector<Bytes>& records);
constexpr uint64_t WRITER_FIRST_RECORD = 28 + 2 * 12 + 160;

}  // namespace zef_test
