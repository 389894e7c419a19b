// Hand-made ZEF files for tests: frame records, index entries of every
// layout, and whole files with chosen defects (bad magics, missing sections,
// odd sizes, an index at the end of a fixed-size file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zef_test {

using Bytes = std::vector<uint8_t>;

// A video record: PicHeader, text block (`text` plus `text_pad` zero bytes),
// payload of `payload` bytes (filled with `fill`), padded to 4 bytes.
// (Named apart from frame_records.h's VideoSpec: both live in one test library.)
struct StoreVideoSpec {
    int cam = 1;
    int vid_format = 0;
    uint32_t time = 1000000000;
    uint32_t ms = 0;
    std::string text;
    uint32_t text_pad = 0;
    uint32_t payload = 16;
    uint32_t status = 0;
    std::string alarm;
    int32_t utc_offset = 0;
    uint32_t mode = 1;
    uint8_t fill = 0xAB;
    bool pad_payload = false;  // append the padding up to 4 bytes after the payload
};
Bytes video_record(const StoreVideoSpec& recipe);
// An audio record: AudHeader and `payload` bytes.
Bytes audio_record(int channel, uint32_t time, uint32_t ms, uint32_t payload, uint8_t fill = 0xCD);
// A layout record: its 20-byte header and `payload` bytes.
Bytes layout_record(int cam, uint32_t time, uint32_t ms, uint32_t payload);

// The values an index entry carries, whatever its layout.
struct EntryValues {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t time = 0;
    uint16_t ms = 0;
    uint32_t channel = 0;
    uint32_t flags = 0;
};
int layout_entry_size(int index_type);
// One entry of layout `index_type` (1..5) holding `v` where the layout has
// room for it (layouts 2 and 4 put flag bits 8, 9 into byte 14; layout 3 the
// channel's high part into the u16 at 16).
Bytes encode_entry(int index_type, const EntryValues& v);
// One entry per record, in record order: offsets from 160 (+ data_gap),
// lengths, times, channels and flags read from the records' headers.
std::vector<EntryValues> entries_for(const std::vector<Bytes>& records, int32_t data_gap = 0);

struct OtherSection {
    bool present = false;
    uint32_t magic = 0;  // 0: the right magic for the section
    std::string payload;
};

struct ZefFileRecipe {
    std::vector<Bytes> records;        // the data section body, in this order
    std::vector<EntryValues> entries;  // the index, in this order (stored as given)
    Bytes raw_index;                   // when not empty: the index entry bytes as they are
    int index_type = 5;
    bool data_section = true;
    bool index_section = true;
    OtherSection text, database, xml;
    uint32_t file_magic = 0;   // 0: the right magic
    uint32_t data_magic = 0;
    uint32_t index_magic = 0;
    int32_t data_gap = 0;      // data header offset (zero bytes before the first record)
    int32_t index_gap = 0;     // index header offset
    std::optional<int32_t> n_sections;  // written instead of the true count
    std::optional<int32_t> n_entries;
    std::optional<int32_t> entry_size;
    uint32_t fixed_size = 0;   // nonzero: a file of this size with its index at the very end
};
Bytes build_zef(const ZefFileRecipe& recipe);

void write_bytes(const std::string& path, const Bytes& bytes);
Bytes read_bytes(const std::string& path);

// What a file describes: the bytes of every record its index lists, in
// index order (an entry that cannot be read gives an empty record). Empty
// when the file does not open.
std::vector<Bytes> records_described_by(const std::string& path);

}  // namespace zef_test
