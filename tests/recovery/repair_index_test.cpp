// A file whose records are intact but whose index is damaged or missing:
// the repair rebuilds the index in the file's own layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "store/format.h"
#include "store/partition.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr size_t INDEX_ENTRY_AT = 28 + 12;  // the table's second entry, the index

uint32_t u32_at(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put_u32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct IndexDamage {
    const char* name;
    std::function<void(Bytes&)> damage;
    int32_t index_entries;  // what the report says the index claimed
};

class DamagedIndex : public testing::TestWithParam<IndexDamage> {};

// For the layout this library writes, the rebuilt file is the finished file
// itself, byte for byte: header, data header, records and index.
TEST_P(DamagedIndex, RepairGivesBackTheFileAsTheWriterFinishedIt) {
    const std::vector<Bytes> records = varied_records(14, 2);
    const std::string dir = make_temp_subdir(std::string("index-") + GetParam().name);
    write_whole(dir + "/rec", records, 100);
    const Bytes finished = read_bytes(dir + "/rec.zef");
    Bytes damaged = finished;
    GetParam().damage(damaged);
    write_bytes(dir + "/damaged.zef", damaged);

    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    ASSERT_EQ(zefReader_repairPartition((dir + "/damaged.zef").c_str(), out.c_str(), &report), 14);
    EXPECT_EQ(read_bytes(out), finished);
    EXPECT_EQ(read_bytes(dir + "/damaged.zef"), damaged) << "the original is only read";
    EXPECT_EQ(report.index_entries, GetParam().index_entries);
    EXPECT_EQ(report.index_type, IDX_64);
    EXPECT_EQ(report.pictures + report.texts + report.audio, 14);
    EXPECT_EQ(report.bytes_not_placed, 0);
    EXPECT_EQ(report.first_damage, -1);
    EXPECT_EQ(report.cut_short, 0);
    EXPECT_EQ(report.data_end, static_cast<int64_t>(u32_at(finished, INDEX_ENTRY_AT + 4)));
}

INSTANTIATE_TEST_SUITE_P(
    Repair, DamagedIndex,
    testing::Values(
        IndexDamage{"magic_overwritten", [](Bytes& b) { put_u32(b, u32_at(b, INDEX_ENTRY_AT + 4), 0); }, -1},
        IndexDamage{"table_entry_cleared",
                    [](Bytes& b) {
                        put_u32(b, INDEX_ENTRY_AT + 4, 0);
                        put_u32(b, INDEX_ENTRY_AT + 8, 0);
                    },
                    0},
        IndexDamage{"entries_overwritten",
                    [](Bytes& b) {
                        const size_t at = u32_at(b, INDEX_ENTRY_AT + 4) + 24;
                        std::memset(b.data() + at, 0x5A, b.size() - at);
                    },
                    14},
        IndexDamage{"entry_count_beyond_the_file",
                    [](Bytes& b) { put_u32(b, u32_at(b, INDEX_ENTRY_AT + 4) + 4, 1u << 28); }, -1},
        IndexDamage{"file_cut_inside_the_index_header",
                    [](Bytes& b) { b.resize(u32_at(b, INDEX_ENTRY_AT + 4) + 10); }, -1},
        IndexDamage{"file_cut_inside_the_entries",
                    [](Bytes& b) { b.resize(u32_at(b, INDEX_ENTRY_AT + 4) + 24 + 64 * 5 + 7); }, -1}),
    [](const testing::TestParamInfo<IndexDamage>& info) { return std::string(info.param.name); });

void set_time(Bytes& record, uint32_t time, uint32_t ms) {
    const bool audio = u32_at(record, 0) == ZEF_AUD_VERSION;
    put_u32(record, audio ? 20 : 44, time);
    put_u32(record, audio ? 24 : 48, ms);
}

// Records handed over out of time order, some with equal times: the writer
// keeps its index in time order, equal times in arrival order; so does the
// rebuilt one.
TEST(DamagedIndex, RecordsWrittenOutOfTimeOrderGetTheWritersOrder) {
    std::vector<Bytes> records = varied_records(14, 5);
    std::reverse(records.begin() + 2, records.end());
    set_time(records[5], 1600000000, 10);
    set_time(records[9], 1600000000, 10);
    set_time(records[1], 1600000000, 10);
    const std::string dir = make_temp_subdir("index-out-of-order");
    write_whole(dir + "/rec", records, 100);
    const Bytes finished = read_bytes(dir + "/rec.zef");
    Bytes damaged = finished;
    put_u32(damaged, INDEX_ENTRY_AT + 4, 0);
    put_u32(damaged, INDEX_ENTRY_AT + 8, 0);
    write_bytes(dir + "/damaged.zef", damaged);
    ASSERT_EQ(zefReader_repairPartition((dir + "/damaged.zef").c_str(), (dir + "/out.zef").c_str(), nullptr), 14);
    EXPECT_EQ(read_bytes(dir + "/out.zef"), finished);
}

// Older layouts: the entries are made by that layout's own operations, and
// only layouts 1 and 3 give layout records an entry.
struct LayoutCase {
    int index_type;
    bool indexes_layout_records;
};

class RebuiltLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(RebuiltLayout, EntriesDescribeEveryRecordInTheFilesLayout) {
    const int type = GetParam().index_type;
    StoreVideoSpec first;
    first.time = 1500000000;
    first.ms = 100;
    first.text = "Actmask:0x00FF,0x0001,0x0002,0x0003,0x0004,0x0005,0x0006,0x0007,0x0008,0x0009,0x000A,0x000B,"
                 "0x000C,0x000D,0x000E,0x000F FrameNum: 00000007";
    first.text_pad = 1;
    first.payload = 900;
    StoreVideoSpec second = first;
    second.cam = 2;
    second.time = 1500000001;
    second.vid_format = 3;
    second.payload = 333;
    const Bytes layout = layout_record(3, 1500000000, 600, 40);
    ZefFileRecipe recipe;
    recipe.records = {video_record(first), audio_record(2, 1500000000, 300, 256), layout, video_record(second)};
    recipe.index_type = type;
    recipe.entries = entries_for(recipe.records);
    recipe.index_magic = 0x11111111;
    const std::string dir = make_temp_subdir("layout-" + std::to_string(type));
    write_bytes(dir + "/in.zef", build_zef(recipe));

    ZefRepairReport report;
    const std::string out = dir + "/out.zef";
    std::vector<Bytes> expected = recipe.records;
    if (!GetParam().indexes_layout_records) expected.erase(expected.begin() + 2);
    ASSERT_EQ(zefReader_repairPartition((dir + "/in.zef").c_str(), out.c_str(), &report),
              static_cast<int>(expected.size()));
    EXPECT_EQ(report.index_type, type);
    EXPECT_EQ(report.index_entries, -1);
    EXPECT_EQ(report.pictures, 2);
    EXPECT_EQ(report.audio, 1);
    EXPECT_EQ(report.layouts, GetParam().indexes_layout_records ? 1 : 0);
    EXPECT_EQ(report.left_out, GetParam().indexes_layout_records ? 0 : 1);
    EXPECT_EQ(report.bytes_not_placed, GetParam().indexes_layout_records ? 0 : static_cast<int64_t>(layout.size()));
    EXPECT_EQ(report.first_damage, -1) << "a record the layout cannot index is no damage";

    PartitionContext* ctx = partition_open(out.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->index.index_type, type);
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    // Sorted by time on load: the audio block (0.300) and the layout record
    // (0.600) come between the first picture (0.100) and the second (1.100).
    const std::vector<int> order = GetParam().indexes_layout_records ? std::vector<int>{0, 1, 2, 3}
                                                                      : std::vector<int>{0, 1, 2};
    std::vector<uint32_t> offsets;
    uint32_t at = sizeof(DataHeader);
    for (const Bytes& r : expected) {
        offsets.push_back(at);
        at += static_cast<uint32_t>(r.size());
    }
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        partition_set_position(ctx, i);
        int channel = -1, ms = -1;
        uint32_t size = 0, time = 0, flags = 0;
        const int offset = partition_get_index_info(ctx, 0, &channel, &size, &time, &ms, &flags, nullptr);
        const Bytes& record = expected[order[i]];
        uint32_t want_time;
        int want_ms;
        record_time(record, &want_time, &want_ms);
        EXPECT_EQ(static_cast<uint32_t>(offset), offsets[order[i]]);
        EXPECT_EQ(size, record.size());
        EXPECT_EQ(time, want_time);
        EXPECT_EQ(ms, want_ms);
        Bytes got(size);
        ASSERT_EQ(partition_read_entry(ctx, got.data(), static_cast<int>(size)), static_cast<int>(size));
        EXPECT_EQ(got, expected[order[i]]);
    }
    partition_close(ctx);
}

INSTANTIATE_TEST_SUITE_P(Repair, RebuiltLayout,
                         testing::Values(LayoutCase{1, true}, LayoutCase{2, false}, LayoutCase{3, true},
                                         LayoutCase{4, false}, LayoutCase{5, false}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return "layout_" + std::to_string(info.param.index_type);
                         });

// Without any index section, and with the index found right after the
// records (the table not yet rewritten), the layout comes from what the file
// shows, else it is the one this library writes.
TEST(RebuiltLayout, AnIndexFoundAfterTheRecordsNamesTheLayout) {
    ZefFileRecipe recipe;
    StoreVideoSpec v;
    recipe.records = {video_record(v), audio_record(1, v.time, 500, 64)};
    recipe.index_type = 3;
    recipe.entries = entries_for(recipe.records);
    Bytes file = build_zef(recipe);
    // The table forgets the index: as a writer leaves it killed between
    // writing the index and rewriting the header.
    put_u32(file, INDEX_ENTRY_AT + 4, 0);
    put_u32(file, INDEX_ENTRY_AT + 8, 0);
    const std::string dir = make_temp_subdir("layout-found");
    write_bytes(dir + "/in.zef", file);
    ZefRepairReport report;
    ASSERT_EQ(zefReader_repairPartition((dir + "/in.zef").c_str(), (dir + "/out.zef").c_str(), &report), 2);
    EXPECT_EQ(report.index_type, 3);
    EXPECT_EQ(report.index_entries, 0);
    EXPECT_EQ(report.bytes_not_placed, 0) << "the index after the records is no damage";

    recipe.index_section = false;
    write_bytes(dir + "/none.zef", build_zef(recipe));
    ASSERT_EQ(zefReader_repairPartition((dir + "/none.zef").c_str(), (dir + "/none-out.zef").c_str(), &report), 2);
    EXPECT_EQ(report.index_type, IDX_64);
}

}  // namespace
}  // namespace zef_test
