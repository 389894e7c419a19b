// Opening ZEF files: what loads, what is refused and with which message.
#include <gtest/gtest.h>

#include <cstring>

#include "services/log.h"
#include "store/partition.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

// Only composes a path inside a directory from make_temp_subdir. Nothing exists there until
// write_bytes creates it, which MissingFileAndOverlongName relies on.
std::string fresh_path(const char* name) { return make_temp_subdir("open") + "/" + name; }

// Baseline recipe of the open tests: two video records in the same second and an audio record one
// second later. Tests alter the recipe, or the bytes build_zef makes of it, then write them out
// and open them. Expected values elsewhere depend on these records: the first is 184 bytes long,
// there are three index entries, and the index starts at 648, which is 212 bytes of headers and
// table plus 436 bytes of records. Changing a record here means changing those numbers too.
ZefFileRecipe three_records() {
    ZefFileRecipe s;
    StoreVideoSpec v;
    v.time = 1600000000;
    s.records.push_back(video_record(v));
    v.ms = 400;
    v.cam = 2;
    s.records.push_back(video_record(v));
    s.records.push_back(audio_record(1, 1600000001, 0, 40));
    // Entries are derived from the records as they stand now, so a record pushed after this call
    // would be in the data but not in the index.
    s.entries = entries_for(s.records);
    return s;
}

// One way to spoil a good file. damage receives both the recipe and the bytes already built from
// it: it either patches the bytes in place, or changes the recipe and must then rebuild the file
// itself, since only the bytes are written to disk.
struct RefusedCase {
    const char* name;
    void (*damage)(ZefFileRecipe& s, Bytes& file);
    int level;
    const char* message;
};

// The offsets used below follow the built layout: a 28-byte file header, then 12-byte section
// entries (type, offset, size) with data at 28 and index at 40, then the data header at 52. An
// index section has a 24-byte header followed by 64-byte entries for type 5. Cutting 3 * 64 + 10
// bytes therefore leaves 14 of the 24 header bytes, as the message reports. Negative counts show
// up multiplied: -2 * 64 = -128 and -1 * 12 = -12.
const RefusedCase kRefused[] = {
    {"bad_file_magic", [](ZefFileRecipe&, Bytes& f) { std::memcpy(f.data(), "ZEG", 4); }, LOG_ERROR,
     "Invalid ZEF file: PARTITION_MAGIC_NO found 0x0047455A, expected 0x0046455A\n"},
    {"short_header", [](ZefFileRecipe&, Bytes& f) { f.resize(27); }, LOG_DEBUG, "PARTITION: Failed fread (p)\n"},
    {"bad_data_magic", [](ZefFileRecipe& s, Bytes& f) { s.data_magic = 0x12345678; f = build_zef(s); }, LOG_DEBUG,
     "Invalid ZEF file: DATA_MAGIC_NO found 0x12345678, expected 0x00544144\n"},
    {"bad_index_magic", [](ZefFileRecipe& s, Bytes& f) { s.index_magic = 0x11; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed INDEX_MAGIC_NO found 0x00000011, expected 0x00584449\n"},
    {"unknown_index_type", [](ZefFileRecipe& s, Bytes& f) {
         f = build_zef(s);
         // One past the index types 1 to 5 that ReadsEveryRecordInCursorOrder loads.
         const int32_t bad = 6;
         int32_t index_at;
         // Byte 44 is the offset field of the second table entry, the index. Reading it from the
         // file keeps the patch right if the records change size.
         std::memcpy(&index_at, f.data() + 28 + 12 + 4, 4);
         // The index type is the int32 at byte 16 of the index header.
         std::memcpy(f.data() + index_at + 16, &bad, 4);
     }, LOG_DEBUG, "PARTITION: Failed to initialise index functions\n"},
    {"truncated_index_data", [](ZefFileRecipe&, Bytes& f) { f.resize(f.size() - 10); }, LOG_DEBUG,
     "PARTITION: Failed fread index_data\n"},
    {"truncated_index_header", [](ZefFileRecipe&, Bytes& f) { f.resize(f.size() - 3 * 64 - 10); }, LOG_DEBUG,
     "PARTITION: Failed fread index, 14 (24) 648\n"},
    {"huge_n_entries", [](ZefFileRecipe& s, Bytes& f) { s.n_entries = 0x7FFFFFFF; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed fread index_data\n"},
    {"negative_n_entries", [](ZefFileRecipe& s, Bytes& f) { s.n_entries = -2; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed p_malloc (index_data) -128\n"},
    {"huge_entry_size", [](ZefFileRecipe& s, Bytes& f) { s.entry_size = 0x40000000; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed fread index_data\n"},
    {"small_entry_size", [](ZefFileRecipe& s, Bytes& f) { s.entry_size = 63; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed index entry_size 63, index type 5 needs 64\n"},
    {"negative_entry_size", [](ZefFileRecipe& s, Bytes& f) { s.entry_size = -64; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed index entry_size -64, index type 5 needs 64\n"},
    {"huge_n_sections", [](ZefFileRecipe& s, Bytes& f) { s.n_sections = 0x10000000; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed fread n_sections (268435456)\n"},
    {"negative_n_sections", [](ZefFileRecipe& s, Bytes& f) { s.n_sections = -1; f = build_zef(s); }, LOG_DEBUG,
     "PARTITION: Failed p_malloc -12\n"},
    {"huge_index_gap", [](ZefFileRecipe&, Bytes& f) {
         // Only 16 below 2^31, so adding the gap to the position of the index leaves the signed
         // 32-bit range. The huge counts above do the same: 0x7FFFFFFF * 64 would wrap to -64 and
         // 3 * 0x40000000 would turn negative. The expected message is the failed read, not the
         // failed allocation a wrapped negative size would give.
         const int32_t gap = 0x7FFFFFF0;
         int32_t index_at;
         std::memcpy(&index_at, f.data() + 28 + 12 + 4, 4);
         // The gap is the last int32 of the 24-byte index header, at byte 20.
         std::memcpy(f.data() + index_at + 20, &gap, 4);
     }, LOG_DEBUG,
     "PARTITION: Failed fread index_data\n"},
    {"text_header_cut", [](ZefFileRecipe& s, Bytes& f) {
         s.text.present = true;
         s.text.payload = "abc";
         f = build_zef(s);
         int32_t text_at;
         // With text present the table has a third entry at byte 52, and its offset field is 4
         // bytes in.
         std::memcpy(&text_at, f.data() + 28 + 24 + 4, 4);
         // Ten bytes of the text section remain, too few for its header. Unlike a wrong magic
         // number in such a section, which only warns (see WrongOtherMagic), this makes the open
         // fail.
         f.resize(static_cast<size_t>(text_at) + 10);
     }, LOG_DEBUG, "PARTITION: Failed fread text\n"},
};

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

// Each case starts from its own good file, so the damage is the sole reason for the refusal.
TEST_P(RefusedFile, OpenFailsWithItsMessage) {
    ZefFileRecipe s = three_records();
    Bytes file = build_zef(s);
    GetParam().damage(s, file);
    const std::string path = fresh_path("bad.zef");
    write_bytes(path, file);
    LogCapture log;
    EXPECT_EQ(partition_open(path.c_str(), 0), nullptr);
    EXPECT_TRUE(log.has(GetParam().message, GetParam().level)) << GetParam().message;
    // A refusal is reported once: the open must stop at the first fault and not log follow-up
    // failures from the layers above it.
    EXPECT_EQ(log.count_containing("Failed") + log.count_containing("Invalid"), 1);
}

INSTANTIATE_TEST_SUITE_P(Store, RefusedFile, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The two failures are told apart by their messages: a path that cannot be opened is reported by
// partition_step_file, the 600-character name by partition_open. The second message must carry the
// name uncut.
TEST(PartitionOpen, MissingFileAndOverlongName) {
    LogCapture log;
    const std::string missing = fresh_path("missing.zef");
    EXPECT_EQ(partition_open(missing.c_str(), 0), nullptr);
    EXPECT_TRUE(log.has("PARTITION: partition_step_file failed fopen (" + missing + ")\n", LOG_DEBUG));
    const std::string long_name(600, 'a');
    EXPECT_EQ(partition_open(long_name.c_str(), 0), nullptr);
    EXPECT_TRUE(log.has("PARTITION: partition_open failed fopen " + long_name + "\n", LOG_DEBUG));
}

TEST(PartitionOpen, GoodFileLoadsEverything) {
    ZefFileRecipe s = three_records();
    const std::string path = fresh_path("good.zef");
    write_bytes(path, build_zef(s));
    LogCapture log;
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(log.has("PARTITION: partition_step_file 0 => 0\n", LOG_DEBUG));
    EXPECT_EQ(ctx->mode, 1);
    // section_slot maps a section type to its row in the section table, with -1 for a type the
    // file does not have.
    EXPECT_EQ(ctx->section_slot[0], -1);
    EXPECT_EQ(ctx->section_slot[SECTION_DATA], 0);
    EXPECT_EQ(ctx->section_slot[SECTION_INDEX], 1);
    // 28 bytes of file header plus two table entries of 12.
    EXPECT_EQ(ctx->data_start_offset, 52);
    // Opening leaves the file position behind the 160-byte data header, at the first record, so
    // reading entry 0 next can go on from there.
    EXPECT_EQ(ctx->current_file_pos, 52 + 160);
    EXPECT_EQ(ctx->file_size, static_cast<int32_t>(build_zef(s).size()));
    uint8_t* data = nullptr;
    int n = -1;
    EXPECT_EQ(partition_get_position(ctx, &data, &n), 0);
    EXPECT_EQ(n, 3);
    // The caller gets the context's own index buffer, not a copy, so the pointer must not be used
    // after partition_close.
    EXPECT_EQ(data, ctx->index_data);
    // Both outputs are optional; the return value is the cursor, 0 after opening.
    EXPECT_EQ(partition_get_position(ctx, nullptr, nullptr), 0);
    partition_close(ctx);
    // Closing null is allowed, and ReadFixture depends on it.
    partition_close(nullptr);
}

TEST(PartitionOpen, SectionsOnlyThroughTheTable) {
    // No sections at all: a valid, empty file.
    ZefFileRecipe none;
    none.data_section = none.index_section = false;
    const std::string path = fresh_path("none.zef");
    write_bytes(path, build_zef(none));
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->header.n_sections, 0);
    uint8_t buf[256];
    // -4 means there is no index section at all; an index without an entry at the cursor gives -3.
    EXPECT_EQ(partition_read_entry(ctx, buf, sizeof buf), -4);
    partition_close(ctx);

    // Repeated and unknown types: the first of a type wins, others are skipped.
    Bytes f = build_zef(three_records());
    SectionEntry data, index;
    std::memcpy(&data, f.data() + 28, 12);
    std::memcpy(&index, f.data() + 40, 12);
    // Only the table's offsets need correcting. The index entries are copied unchanged although
    // the records move by 24 bytes, because their offsets count from the data section and not from
    // the start of the file.
    data.offset += 24;  // the table grows by two entries
    index.offset += 24;
    // Index stands before data here, so the slots must come from the types and not from the usual
    // order. The rows with type 9 and the second SECTION_DATA point to nonsense offsets that would
    // break the open or the read if they were used.
    const SectionEntry table[4] = {{9, 12345, 1}, index, data, {SECTION_DATA, 99999, 5}};
    Bytes twisted(f.size() + 24);
    std::memcpy(twisted.data(), f.data(), 28);
    const int32_t four = 4;
    // The section count is the last int32 of the 28-byte file header.
    std::memcpy(twisted.data() + 24, &four, 4);
    std::memcpy(twisted.data() + 28, table, sizeof table);
    // Everything behind the old table moves from 52 to 76, which is 28 + 4 * 12.
    std::memcpy(twisted.data() + 76, f.data() + 52, f.size() - 52);
    const std::string p2 = fresh_path("twisted.zef");
    write_bytes(p2, twisted);
    ctx = partition_open(p2.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->section_slot[SECTION_DATA], 2);
    EXPECT_EQ(ctx->section_slot[SECTION_INDEX], 1);
    EXPECT_EQ(ctx->index.n_entries, 3);
    EXPECT_EQ(partition_read_entry(ctx, buf, sizeof buf), 184);
    // Byte 170 lies in the payload, so the read found the real record through the moved sections.
    EXPECT_EQ(buf[170], 0xAB);
    partition_close(ctx);
}

// Three ways to have no entries: no index section (-4), an index section holding none (-3), and a
// table row that voids the index (-3). All of them open normally; only reading reports the lack.
TEST(PartitionOpen, DataWithoutIndexAndEmptyIndex) {
    ZefFileRecipe s = three_records();
    s.index_section = false;
    const std::string p1 = fresh_path("noindex.zef");
    write_bytes(p1, build_zef(s));
    PartitionContext* ctx = partition_open(p1.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    uint8_t buf[512];
    EXPECT_EQ(partition_read_entry(ctx, buf, sizeof buf), -4);
    EXPECT_EQ(ctx->current_entry, 0);
    partition_close(ctx);

    s = three_records();
    s.entries.clear();
    const std::string p2 = fresh_path("empty.zef");
    write_bytes(p2, build_zef(s));
    LogCapture log;
    ctx = partition_open(p2.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->index.n_entries, 0);
    EXPECT_EQ(partition_read_entry(ctx, buf, sizeof buf), -3);
    EXPECT_EQ(partition_get_index_info(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(log.has("PARTITION: partition_get_index_info - no index data present.\n", LOG_DEBUG));
    partition_close(ctx);

    // An index entry of size 0 or offset 0 is an empty index, whatever
    // stands at its place.
    for (int field : {1, 2}) {
        Bytes f = build_zef(three_records());
        const int32_t zero = 0;
        // The index row starts at byte 40, so field 1 is its offset at 44 and field 2 its size at
        // 48.
        std::memcpy(f.data() + 40 + 4 * field, &zero, 4);
        const std::string p3 = fresh_path("zeroindex.zef");
        write_bytes(p3, f);
        ctx = partition_open(p3.c_str(), 0);
        ASSERT_NE(ctx, nullptr) << field;
        EXPECT_EQ(ctx->index.n_entries, 0) << field;
        // The index header is still in the file with its magic number; 0 here shows that it was
        // not loaded.
        EXPECT_EQ(ctx->index.magic_no, 0u) << field;
        EXPECT_EQ(partition_read_entry(ctx, buf, sizeof buf), -3) << field;
        partition_close(ctx);
    }
}

// type selects both the section that gets the wrong magic number and the header that must stay
// zero after opening.
struct OtherCase {
    const char* name;
    int type;
    const char* warning;
};

class WrongOtherMagic : public ::testing::TestWithParam<OtherCase> {};

// Text, database and xml are optional extras: one with a wrong magic number is dropped with a
// warning, while the other two and the records must still load.
TEST_P(WrongOtherMagic, WarnsAndStillOpens) {
    ZefFileRecipe s = three_records();
    OtherSection bad{true, 0x00585858, "payload"};
    OtherSection good{true, 0, "fine"};
    s.text = good;
    s.database = good;
    s.xml = good;
    (GetParam().type == SECTION_TEXT ? s.text : GetParam().type == SECTION_DATABASE ? s.database : s.xml) = bad;
    const std::string path = fresh_path("other.zef");
    write_bytes(path, build_zef(s));
    LogCapture log;
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(log.has(GetParam().warning, LOG_WARNING));
    const TextHeader* h[] = {&ctx->text, &ctx->database, &ctx->xml};
    // h[t - 3] needs SECTION_TEXT to be 3, with database and xml following in that order. The good
    // sections have length 4, the size of "fine".
    for (int t = SECTION_TEXT; t <= static_cast<int>(SECTION_XML); ++t) {
        if (t == GetParam().type)
            EXPECT_EQ(h[t - 3]->magic, 0u);
        else
            EXPECT_EQ(h[t - 3]->length, 4);
    }
    uint8_t buf[512];
    EXPECT_GT(partition_read_entry(ctx, buf, sizeof buf), 0);
    partition_close(ctx);
}

INSTANTIATE_TEST_SUITE_P(
    Store, WrongOtherMagic,
    ::testing::Values(OtherCase{"text", SECTION_TEXT, "Invalid ZEF file: TEXT_MAGIC_NO found 0x00585858, expected 0x00545854\n"},
                      OtherCase{"database", SECTION_DATABASE,
                                "Invalid ZEF file: DATABASE_MAGIC_NO found 0x00585858, expected 0x00464244\n"},
                      OtherCase{"xml", SECTION_XML,
                                "Invalid ZEF file: DATABASE_MAGIC_NO found 0x00585858, expected 0x00494E44\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
