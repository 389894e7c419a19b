// Frame records made from the fuzzer's bytes: pictures (JPEG, bare scans,
// MPEG-4, other codings), text records and audio blocks whose header fields
// are mostly what a recorder writes and sometimes anything at all (sizes
// that overstate or understate, odd cameras and codings, bitmap blocks and
// trailers announced or not, times and milliseconds out of range). Targets
// write them through the library's writer, so that the reading side meets
// complete files whose records the fuzzer shaped.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct MadeRecord {
    std::vector<uint8_t> bytes;  // the record as handed to the writer
    uint32_t frame_flags;        // the FrameInfo flags it is written with
};

// At most max_records records (fewer when the bytes run out).
std::vector<MadeRecord> make_records(FuzzedDataProvider& in, size_t max_records);

// One record's write: what zefReader_writePartition returned for it.
struct WrittenRecord {
    const MadeRecord* record;
    int result;
};

// Writes the records through the exports as "<base>.zef", "<base>_001.zef",
// ... with at most max_entries records per file. Returns each write's result;
// *closed gets the close's result.
std::vector<WrittenRecord> write_recording(const std::string& base, const std::vector<MadeRecord>& records,
                                           int max_entries, int* closed);

}  // namespace fuzz
