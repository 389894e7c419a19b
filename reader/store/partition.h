// The partition context: one open ZEF file, for reading or for writing, and
// the operations of the partition reader and writer.
//
// Result codes of the store: -1 general, -2 seek failed, -3 entry out of
// range, -4 missing section or undecodable entry. Reasons go to the log.
#pragma once

#include <cstdint>

#include "store/file_io.h"
#include "store/format.h"

struct IndexOps;  // store/index_layout.h

// Partition context. Field order follows the format's description; the header
// copies live in the context, the section table and index data are separate
// allocations that the context owns.
struct PartitionContext {
    ZefFile* file;               // the open file, or null
    int32_t file_size;           // size of the open file (low 32 bits)
    int32_t current_entry;       // the cursor: current index entry, 0-based
    char name[512];              // file name given to partition_open (writer: base name)
    int32_t file_no;             // number of the file within its recording
    int32_t realm_no;            // always 0
    int64_t first_byteno;        // always 0
    int32_t mode;                // 1 reader, 0 writer
    int32_t filemode;            // 0 reader, 1 writer (pre-sized growing file)
    int32_t current_file_pos;    // where the file pointer stands, to avoid seeks
    int32_t data_start_offset;   // file offset of the data section header
    int32_t flags;               // writer: bit 0 first record pending, bit 1 file open
    int32_t max_index_entries;   // writer: capacity of the in-memory index
    uint8_t* index_data;         // loaded index entries, n_entries * entry_size bytes
    const IndexOps* index_ops;   // operations of the file's index layout
    int32_t section_slot[SECTION_SLOTS];   // per type: table entry number, or -1
    int32_t extra_reserve[SECTION_SLOTS];  // writer: extra bytes reserved per type
    char* text_buffer;           // writer: pending text block
    int32_t text_length;
    FileHeader header;           // copy of the file header
    SectionEntry* sections;      // copy of the section table (n_sections entries)
    DataHeader data;             // copy of the data section header
    IndexHeader index;           // copy of the index section header
    TextHeader text;             // copies of the text, database and xml headers
    TextHeader database;
    TextHeader xml;
};

// ---- reader ----------------------------------------------------------------

// Creates a reader context for `name` and loads it; null on failure.
PartitionContext* partition_open(const char* name, int file_no);
// Makes file number file_no + step current and loads it: 0 or -1.
int partition_step_file(PartitionContext* ctx, int step);
// Releases everything the context holds; null is ignored.
void partition_close(PartitionContext* ctx);
// Current entry; optionally the index data and the index header's n_entries.
int partition_get_position(PartitionContext* ctx, uint8_t** index_data, int* n_entries);
// Sets the current entry to n (unchecked; callers keep 0..n_entries-1).
void partition_set_position(PartitionContext* ctx, int n);
// Decodes the current entry through the layout's info operation: returns the
// record offset (from the data section header) or -1. Any out argument may be
// null. copy_mode/text_out: see store/index_layout.h.
int partition_get_index_info(PartitionContext* ctx, int copy_mode, int* channel, uint32_t* size,
                             uint32_t* time, int* ms, uint32_t* flags, uint8_t* text_out);
// Reads the current entry's record (at most `capacity` bytes) into buffer:
// bytes read, or -4/-3/-2/-1. Does not move the current entry.
int partition_read_entry(PartitionContext* ctx, uint8_t* buffer, int capacity);
// The same, with `gap` bytes of the buffer left free after the record's
// first `split` bytes (the rest follows the gap; at most capacity - gap
// bytes are read): room made for bytes to be inserted, without moving the
// record afterwards. Returns the record's bytes read, or the codes of
// partition_read_entry (-1 also when the buffer has no room for the gap).
int partition_read_entry_around(PartitionContext* ctx, uint8_t* buffer, int capacity, uint32_t split, uint32_t gap);

// ---- writer ----------------------------------------------------------------

// Section request flags of partition_write_initialise.
enum : int {
    PARTITION_WANT_DATA = 0x01,
    PARTITION_WANT_INDEX = 0x02,
    PARTITION_WANT_TEXT = 0x04,
    PARTITION_WANT_DATABASE = 0x08,
    PARTITION_WANT_XML = 0x10,
};

// The partition size setting, megabytes (kept within 5..50 when a file starts).
void partition_set_size_mb(int megabytes);
int partition_get_size_mb();

PartitionContext* partition_write_initialise(const char* base_name, int section_flags,
                                             int max_index_entries, int index_type);
// Appends one record: its length, or -1. A record that returned its length
// is in the file (written with one write, not kept back in memory). -1 also
// when the full file before it could not be finished; the record is then not
// written and the next one goes into the new file.
int partition_write_data(PartitionContext* ctx, const uint8_t* record, int length, uint32_t time,
                         int channel, int type);
// Finishes the open file and starts file number file_no + step: 0; -1 when
// the new file could not be started; -2 when it was, but the file before
// could not be finished.
int partition_step_write_file(PartitionContext* ctx, int step);
// Finishes the open file (index, header, size) and closes it: 0, or -1 when
// a part could not be written. A file that could not be finished describes
// only the records it holds: the index entries that reached it, or none.
int partition_close_write_file(PartitionContext* ctx);
int partition_write_header(PartitionContext* ctx);
// Writes the index after the last record: 0, or -1 when not all of it could
// be written (then the index header counts only the entries written).
int partition_input_write_index(PartitionContext* ctx);
// Finishes the open file and frees the context: 0, or -1 when the file could
// not be finished.
int partition_close_write(PartitionContext* ctx);
