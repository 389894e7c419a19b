// The file list looks at each sibling through its headers alone. Its answer
// must be the one a full open gives, for sound and for damaged files alike.
#include <unistd.h>

#include <cstring>
#include <functional>

#include "frames/partition_probe.h"
#include "session_helpers.h"
#include "store/partition.h"

namespace session_test {
namespace {

// Writes a sound four-record file, changes its bytes in one way per case and asks both
// partition_open and partition_probe about the result. The two must agree on whether the file
// opens and, when it does, on the entry count and the two data times. A case also states what the
// full open has to answer, so the two cannot pass by sharing a wrong answer. Two separate tests
// cover a file longer than 4 GiB and a path with no file behind it.
constexpr uint32_t T = 1600000000;

// Offsets inside a file written by the writer.
constexpr size_t N_SECTIONS = 24;
// The table follows directly on the 4-byte section count at 24. An entry takes 12 bytes: type at
// +0, offset at +4, size at +8.
constexpr size_t TABLE = 28;
constexpr size_t DATA_ENTRY = TABLE;
constexpr size_t INDEX_ENTRY = TABLE + 12;
// The IDX_ offsets count from the start of the index section, not of the file, so they are used on
// top of layout_of(b).index_offset.
constexpr size_t IDX_N_ENTRIES = 4;
constexpr size_t IDX_ENTRY_SIZE = 8;
constexpr size_t IDX_TYPE = 16;
constexpr size_t IDX_GAP = 20;

// Inserts a third section entry (type, offset, size) after the two the
// writer made, moving the sections behind the table.
void add_section(Bytes& b, uint32_t type, uint32_t offset, uint32_t size) {
    // Read before the insertion, so these are the old section offsets. The offset argument is
    // stored as given and has to be counted in the enlarged file: with three entries the table
    // ends at 28 + 36 = 64.
    Layout l = layout_of(b);
    Bytes entry(12);
    std::memcpy(entry.data(), &type, 4);
    std::memcpy(entry.data() + 4, &offset, 4);
    std::memcpy(entry.data() + 8, &size, 4);
    // TABLE + 24 = 52 is the first byte behind the two existing entries.
    b.insert(b.begin() + TABLE + 24, entry.begin(), entry.end());
    put_u32(b, N_SECTIONS, 3);
    // Entry offsets count from the start of the file, so both sections now lie 12 bytes further on
    // than their entries say. Without this the case would fail for a reason other than the one in
    // its title.
    put_u32(b, DATA_ENTRY + 4, l.data_offset + 12);
    put_u32(b, INDEX_ENTRY + 4, l.index_offset + 12);
}

struct Damage {
    const char* title;
    // Gets the bytes of the whole file and may change their number as well as their values.
    std::function<void(Bytes&)> apply;
    bool opens;  // what a full open answers: checked too, so the case means what it says
};

// GoogleTest finds this by argument lookup and prints the title in place of the raw bytes of the
// struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.title; }

class ProbeMatchesOpen : public ::testing::TestWithParam<Damage> {};

TEST_P(ProbeMatchesOpen, SameAnswerAsAFullOpen) {
    std::string path = fresh_folder("probe") + "/cam_001.zef";
    // The times are unsorted on purpose: first and last written are T + 5 and T + 7, smallest and
    // largest are T + 1 and T + 9, so mixing up the two meanings shows.
    ASSERT_TRUE(write_partition(path, {T + 5, T + 1, T + 9, T + 7}));
    Bytes b = read_file(path);
    GetParam().apply(b);
    write_file(path, b);

    PartitionContext* ctx = partition_open(path.c_str(), 0);
    PartitionProbe probe = partition_probe(path.c_str());
    EXPECT_EQ(ctx != nullptr, GetParam().opens);
    // Stops here on a mismatch, because the fields below can be compared only when both calls
    // opened the file.
    ASSERT_EQ(probe.opens, ctx != nullptr);
    if (ctx) {
        EXPECT_EQ(probe.n_entries, ctx->index.n_entries);
        EXPECT_EQ(probe.first_time, ctx->data.first_data_time);
        EXPECT_EQ(probe.last_time, ctx->data.last_data_time);
    }
    // Also reached with a null ctx in the cases that must not open.
    partition_close(ctx);
}

// 0xFFFFFFFF is -1 as a signed 32-bit number. 0x7FFFFFF0 is 2147483632, so adding a size of 20
// passes the signed maximum of 2147483647: an end computed in 32 bits would turn negative and seem
// to lie inside the file. Entries of size 0 or of an unknown type open even with such an offset.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeMatchesOpen,
    ::testing::Values(
        Damage{"sound file", [](Bytes&) {}, true},
        Damage{"empty file", [](Bytes& b) { b.clear(); }, false},
        Damage{"cut inside the file header", [](Bytes& b) { b.resize(20); }, false},
        Damage{"wrong file magic", [](Bytes& b) { b[0] = 'X'; }, false},
        Damage{"negative section count", [](Bytes& b) { put_u32(b, N_SECTIONS, 0xFFFFFFFF); }, false},
        Damage{"section table longer than the file", [](Bytes& b) { put_u32(b, N_SECTIONS, 100000000); }, false},
        Damage{"no sections", [](Bytes& b) { put_u32(b, N_SECTIONS, 0); }, true},
        Damage{"data section entry of type 0", [](Bytes& b) { put_u32(b, DATA_ENTRY, 0); }, true},
        Damage{"data section beyond the end", [](Bytes& b) { put_u32(b, DATA_ENTRY + 4, 0x7FFFFFF0); }, false},
        Damage{"wrong data magic", [](Bytes& b) { b[layout_of(b).data_offset] ^= 1; }, false},
        Damage{"index section beyond the end", [](Bytes& b) { put_u32(b, INDEX_ENTRY + 4, 0x7FFFFFF0); }, false},
        Damage{"index section of size 0", [](Bytes& b) { put_u32(b, INDEX_ENTRY + 8, 0); }, true},
        Damage{"wrong index magic", [](Bytes& b) { b[layout_of(b).index_offset + 1] ^= 1; }, false},
        Damage{"index type 0", [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_TYPE, 0); }, false},
        Damage{"index type 6", [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_TYPE, 6); }, false},
        Damage{"index type 1 with 64-byte entries",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_TYPE, 1); }, true},
        Damage{"entries smaller than their layout",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_ENTRY_SIZE, 16); }, false},
        Damage{"entries larger than the file holds",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_ENTRY_SIZE, 128); }, false},
        Damage{"negative entry count",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_N_ENTRIES, 0xFFFFFFFF); }, false},
        Damage{"zero entries", [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_N_ENTRIES, 0); }, true},
        Damage{"zero entries of size 0",
               [](Bytes& b) {
                   // With no entries the entry size does not count against the file: a size of 16
                   // is refused above while there are four entries, a size of 0 opens here.
                   put_u32(b, layout_of(b).index_offset + IDX_N_ENTRIES, 0);
                   put_u32(b, layout_of(b).index_offset + IDX_ENTRY_SIZE, 0);
               },
               true},
        Damage{"one entry more than stored",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_N_ENTRIES, 5); }, false},
        Damage{"huge entry count",
               [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_N_ENTRIES, 0x7FFFFFFF); }, false},
        Damage{"index gap past the end", [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_GAP, 64); }, false},
        Damage{"index gap that still fits",
               [](Bytes& b) {
                   put_u32(b, layout_of(b).index_offset + IDX_GAP, 64);
                   // 24 is IDX_GAP + 4, the first byte behind the gap field. The 64 new bytes push
                   // the entries to where the gap says they start; the case before sets the same
                   // gap without them and is refused.
                   b.insert(b.begin() + layout_of(b).index_offset + 24, 64, 0);
               },
               true},
        Damage{"negative index gap", [](Bytes& b) { put_u32(b, layout_of(b).index_offset + IDX_GAP, 0xFFFFFFF0); },
               true},
        Damage{"last entry cut by one byte", [](Bytes& b) { b.pop_back(); }, false},
        Damage{"text section with a wrong magic",
               [](Bytes& b) { add_section(b, SECTION_TEXT, 64 + 12, 20); }, true},
        Damage{"text section beyond the end",
               [](Bytes& b) { add_section(b, SECTION_TEXT, 0x7FFFFFF0, 20); }, false},
        Damage{"xml section beyond the end", [](Bytes& b) { add_section(b, SECTION_XML, 0x7FFFFFF0, 20); }, false},
        Damage{"database section of size 0 beyond the end",
               [](Bytes& b) { add_section(b, SECTION_DATABASE, 0x7FFFFFF0, 0); }, true},
        Damage{"a second index entry in the table is ignored",
               [](Bytes& b) { add_section(b, SECTION_INDEX, 0x7FFFFFF0, 24); }, true},
        Damage{"unknown section type", [](Bytes& b) { add_section(b, 9, 0x7FFFFFF0, 24); }, true}),
    [](const ::testing::TestParamInfo<Damage>& i) { return "case" + std::to_string(i.index); });

// A file longer than 4 GiB (a damaged tail, or a sparse file) is measured
// in full, as opening it measures it.
TEST(PartitionProbe, AFileLongerThan4GiBIsMeasuredInFull) {
    std::string path = fresh_folder("probe_long") + "/cam_001.zef";
    ASSERT_TRUE(write_partition(path, {T + 5, T + 9}));
    // Growing the file leaves a hole that reads as zeros. Kept in 32 bits, the length would come
    // out as 16, less than the 20 bytes already refused as a cut file header.
    if (::truncate(path.c_str(), static_cast<off_t>((1ull << 32) + 16)) != 0)
        GTEST_SKIP() << "the temporary folder cannot hold a file of 4 GiB";
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    PartitionProbe probe = partition_probe(path.c_str());
    EXPECT_TRUE(probe.opens);
    // The added tail brings no entries: the count stays at the two records written.
    EXPECT_EQ(probe.n_entries, 2);
    EXPECT_EQ(probe.first_time, T + 5);
    partition_close(ctx);
    ::unlink(path.c_str());
}

// The folder is made but no file is written into it, so this is the one probe here of a path that
// does not exist.
TEST(PartitionProbe, AMissingFileDoesNotOpen) {
    EXPECT_FALSE(partition_probe((fresh_folder("missing") + "/cam_001.zef").c_str()).opens);
}

}  // namespace
}  // namespace session_test
