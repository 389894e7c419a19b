// The ZEF partition file format: headers, section table, magic numbers and
// file naming. All integers are little-endian and every structure is packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Magic numbers: three ASCII letters and a zero byte, read as one word.
constexpr uint32_t PARTITION_MAGIC_NO = 0x0046455A;  // "ZEF"
constexpr uint32_t DATA_MAGIC_NO = 0x00544144;       // "DAT"
constexpr uint32_t INDEX_MAGIC_NO = 0x00584449;      // "IDX"
constexpr uint32_t TEXT_MAGIC_NO = 0x00545854;       // "TXT"
constexpr uint32_t DATABASE_MAGIC_NO = 0x00464244;   // "DBF"
constexpr uint32_t XML_MAGIC_NO = 0x00494E44;        // "DNI"

// Section types of the section table; 0 and types above 5 are ignored.
enum SectionType : uint32_t {
    SECTION_NONE = 0,
    SECTION_DATA = 1,
    SECTION_INDEX = 2,
    SECTION_TEXT = 3,
    SECTION_DATABASE = 4,
    SECTION_XML = 5,
};
constexpr int SECTION_SLOTS = 6;

// Index layouts named by IndexHeader::index_type.
enum IndexType : int32_t {
    IDX_STD = 1,   // 16-byte entries
    IDX_ACT = 2,   // 52-byte entries
    IDX_DEC = 3,   // 20-byte entries
    IDX_ACT2 = 4,  // 56-byte entries
    IDX_64 = 5,    // 64-byte entries, the layout this library writes
};

#pragma pack(push, 1)

// File header, at file offset 0.
struct FileHeader {
    uint32_t magic_no;        //  0: PARTITION_MAGIC_NO
    int32_t status;           //  4: written as 0
    int32_t first_data_time;  //  8: time of the first record of this file
    int32_t last_data_time;   // 12: time of the last record of this file
    int32_t protection_time;  // 16: written as 0
    int32_t offset;           // 20: extra header bytes after the section table
    int32_t n_sections;       // 24: entries in the section table
};

// Section table entry; the table starts at file offset 28.
struct SectionEntry {
    uint32_t type;   // 0: SectionType
    int32_t offset;  // 4: file offset of the section's header
    int32_t size;    // 8: bytes the section occupies, header included
};

// Data section header.
struct DataHeader {
    uint32_t magic_no;            //   0: DATA_MAGIC_NO
    int32_t n_entries;            //   4: records written
    int32_t status;               //   8: written as 0
    uint32_t first_data_time;     //  12: time of the first record
    uint32_t last_data_time;      //  16: time of the last record
    int32_t data_type_mask;       //  20: OR of every record's type value
    int32_t offset;               //  24: gap before the first record
    int32_t n_data_types;         //  28: meaningful sequence_mask elements (16)
    uint64_t sequence_mask[16];   //  32: element t, bit c: type t seen on channel c
};

// Index section header; the entries follow after `offset` bytes.
struct IndexHeader {
    uint32_t magic_no;    //  0: INDEX_MAGIC_NO
    int32_t n_entries;    //  4: number of entries
    int32_t entry_size;   //  8: bytes per entry
    int32_t reserved;     // 12: written as 0
    int32_t index_type;   // 16: IndexType
    int32_t offset;       // 20: gap before the first entry
};

// Header shared by the text, database and xml sections.
struct TextHeader {
    uint32_t magic;      //  0: TEXT_, DATABASE_ or XML_MAGIC_NO
    int32_t length;      //  4: payload bytes held
    int32_t reserved1;   //  8: written as 0
    int32_t reserved2;   // 12: written as 0
    int32_t gap;         // 16: zero bytes between header and payload
};

#pragma pack(pop)

static_assert(sizeof(FileHeader) == 28, "file header is 28 bytes");
static_assert(sizeof(SectionEntry) == 12, "section entry is 12 bytes");
static_assert(sizeof(DataHeader) == 160, "data header is 160 bytes");
static_assert(offsetof(DataHeader, sequence_mask) == 32, "sequence_mask at 32");
static_assert(sizeof(IndexHeader) == 24, "index header is 24 bytes");
static_assert(sizeof(TextHeader) == 20, "text header is 20 bytes");

// Default partition size and the range the writer keeps it in, megabytes.
constexpr int PARTITION_SIZE_DEFAULT_MB = 50;
constexpr int PARTITION_SIZE_MIN_MB = 5;
constexpr int PARTITION_SIZE_MAX_MB = 50;

// The name of file number `file_no` of the recording with base name `base`:
// "%s.zef" for 0, "%s_%03d.zef" afterwards.
std::string partition_file_name(const std::string& base, int file_no);
