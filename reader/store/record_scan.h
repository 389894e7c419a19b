// Finding the whole records of a data section without trusting its index:
// what a writer that was killed leaves (records, then the zero bytes of the
// pre-sized file), or a file whose index or some records were damaged.
//
// A record is recognised by its header (magic number, fields in range) and
// measured by the same rules the index layouts measure it. It is taken as
// whole when it lies inside the data and what follows it is sound: another
// record header, a section header, or the zero space at the end. When
// something else follows, its length may be the damaged part: it is taken
// only if no sound record starts inside it. Bytes that are no record are
// skipped byte by byte until the next record header.
#pragma once

#include <cstdint>
#include <vector>

struct ZefFile;

namespace record_scan {

// The bytes of an open file, read through a window.
class FileBytes {
  public:
    FileBytes(ZefFile* file, uint64_t size) : file_(file), size_(size) {}
    // The `n` bytes at `pos`, valid until the next call; null when they lie
    // beyond the file or the read fails (then failed() is true).
    const uint8_t* get(uint64_t pos, uint32_t n);
    uint64_t size() const { return size_; }
    bool failed() const { return failed_; }

  private:
    ZefFile* file_;
    uint64_t size_;
    std::vector<uint8_t> window_;
    uint64_t window_pos_ = 0;
    uint64_t window_len_ = 0;
    bool failed_ = false;
};

enum Kind { KIND_PICTURE, KIND_TEXT, KIND_AUDIO, KIND_LAYOUT };

struct Found {
    uint64_t pos;     // file offset of the record
    uint32_t length;  // its bytes, measured as the index layouts measure them
    Kind kind;
};

struct Result {
    std::vector<Found> records;     // in file order
    uint64_t data_end = 0;          // just after the last record found
    int64_t first_damage = -1;      // first byte that is not part of a whole record
    uint64_t bytes_not_placed = 0;  // such bytes, the zero space at the end not counted
    bool cut_short = false;         // the unplaced bytes at the end begin with a record header
    int64_t cut_offset = -1;
    int64_t section_at = -1;        // a section header found where the records end
};

// Scans [begin, end) of the file, the area after the data section header.
Result scan(FileBytes& bytes, uint64_t begin, uint64_t end);

// True when a section header (index, text, database, xml) that fits into the
// file stands at `pos`.
bool section_header_at(FileBytes& bytes, uint64_t pos);

}  // namespace record_scan
