// Damaged records: in the middle of a data section (skipped, the rest
// recovered) and at the end of an unfinished file (a record cut short is
// left out and reported). The repaired file is compared byte for byte with
// the file the writer makes from the records that came back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr uint64_t PAGE = 4096;
constexpr size_t PIC_SIZE_AT = 20;  // PicHeader::size

int32_t get_i32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void set_i32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

uint64_t page_after(uint64_t pos) { return (pos / PAGE + 1) * PAGE; }

void expect_same_as_written(const std::string& repaired, const std::vector<Bytes>& records,
                            const std::string& name) {
    const std::string ref = make_temp_subdir("ref-" + name) + "/rec";
    write_whole(ref, records, 1000);
    EXPECT_EQ(read_bytes(repaired), read_bytes(ref + ".zef"));
}

// ---- damage in the middle --------------------------------------------------

constexpr int DAMAGED = 6;  // a picture without bitmap block, followed by another

struct MiddleDamage {
    const char* name;
    // Damages the file at the record's place; returns the records the repair
    // gives back and sets the bytes it cannot place and where they begin.
    std::function<std::vector<Bytes>(Bytes& file, const std::vector<Bytes>& records, const std::vector<uint64_t>& at,
                                     int64_t* not_placed, int64_t* first_damage)>
        apply;
};

std::vector<Bytes> without(std::vector<Bytes> records, int from, int count) {
    records.erase(records.begin() + from, records.begin() + from + count);
    return records;
}

class MiddleOfTheData : public testing::TestWithParam<MiddleDamage> {};

TEST_P(MiddleOfTheData, TheDamagedRecordIsSkippedAndTheRestComesBack) {
    const std::vector<Bytes> records = varied_records(16, 4);
    const std::string dir = make_temp_subdir(std::string("middle-") + GetParam().name);
    write_whole(dir + "/rec", records, 1000);
    Bytes file = read_bytes(dir + "/rec.zef");
    int64_t not_placed = 0, first_damage = -1;
    const std::vector<Bytes> expected =
        GetParam().apply(file, records, record_positions(records), &not_placed, &first_damage);
    write_bytes(dir + "/damaged.zef", file);

    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    ASSERT_EQ(zefReader_repairPartition((dir + "/damaged.zef").c_str(), out.c_str(), &report),
              static_cast<int>(expected.size()));
    EXPECT_EQ(report.bytes_not_placed, not_placed);
    EXPECT_EQ(report.first_damage, first_damage);
    EXPECT_EQ(report.cut_short, 0);
    EXPECT_EQ(report.index_entries, 16) << "the old index was readable, but describes a damaged record";
    expect_same_as_written(out, expected, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Repair, MiddleOfTheData,
    testing::Values(
        MiddleDamage{"garbage_over_a_record",
                     [](Bytes& f, const std::vector<Bytes>& r, const std::vector<uint64_t>& at, int64_t* lost,
                        int64_t* first) {
                         std::memset(f.data() + at[DAMAGED], 0x5A, r[DAMAGED].size());
                         *lost = static_cast<int64_t>(r[DAMAGED].size());
                         *first = static_cast<int64_t>(at[DAMAGED]);
                         return without(r, DAMAGED, 1);
                     }},
        MiddleDamage{"magic_number_gone",
                     [](Bytes& f, const std::vector<Bytes>& r, const std::vector<uint64_t>& at, int64_t* lost,
                        int64_t* first) {
                         std::memset(f.data() + at[DAMAGED], 0, 4);
                         *lost = static_cast<int64_t>(r[DAMAGED].size());
                         *first = static_cast<int64_t>(at[DAMAGED]);
                         return without(r, DAMAGED, 1);
                     }},
        // A length that reaches over the next records: those records show
        // the length is the damaged part.
        MiddleDamage{"size_grown_over_the_next_records",
                     [](Bytes& f, const std::vector<Bytes>& r, const std::vector<uint64_t>& at, int64_t* lost,
                        int64_t* first) {
                         const size_t size_at = at[DAMAGED] + PIC_SIZE_AT;
                         set_i32(f, size_at, get_i32(f, size_at) + 3000);
                         *lost = static_cast<int64_t>(r[DAMAGED].size());
                         *first = static_cast<int64_t>(at[DAMAGED]);
                         return without(r, DAMAGED, 1);
                     }},
        MiddleDamage{"zeros_over_two_records",
                     [](Bytes& f, const std::vector<Bytes>& r, const std::vector<uint64_t>& at, int64_t* lost,
                        int64_t* first) {
                         std::memset(f.data() + at[DAMAGED], 0, at[DAMAGED + 2] - at[DAMAGED]);
                         *lost = static_cast<int64_t>(at[DAMAGED + 2] - at[DAMAGED]);
                         *first = static_cast<int64_t>(at[DAMAGED]);
                         return without(r, DAMAGED, 2);
                     }},
        // A length too short cannot be told from bytes damaged after the
        // record: the record comes back as its header describes it, and the
        // bytes after it are reported.
        MiddleDamage{"size_shrunk",
                     [](Bytes& f, const std::vector<Bytes>& r, const std::vector<uint64_t>& at, int64_t* lost,
                        int64_t* first) {
                         const size_t size_at = at[DAMAGED] + PIC_SIZE_AT;
                         set_i32(f, size_at, get_i32(f, size_at) - 100);
                         std::vector<Bytes> back = r;
                         back[DAMAGED].resize(back[DAMAGED].size() - 100);
                         set_i32(back[DAMAGED], PIC_SIZE_AT, get_i32(back[DAMAGED], PIC_SIZE_AT) - 100);
                         *lost = 100;
                         *first = static_cast<int64_t>(at[DAMAGED] + r[DAMAGED].size() - 100);
                         return back;
                     }}),
    [](const testing::TestParamInfo<MiddleDamage>& info) { return std::string(info.param.name); });

// ---- the end of an unfinished file -----------------------------------------

constexpr int BEFORE_LAST = 8;

Bytes big_picture(uint32_t time) {
    VideoSpec v;
    v.session_time = time;
    v.payload = make_jpeg_payload({"last"}, 6000, 9);
    Bytes r = make_video_record(v);
    r.resize(sizeof(PicHeader) + v.payload.size());  // no block after it: no padding
    return r;
}

// An audio block ending in 16 zero bytes, placed so that it ends at `end`.
Bytes silent_tail_audio(uint64_t pos, uint64_t end, uint32_t time) {
    AudioSpec a;
    a.session_time = time;
    a.payload.assign(end - pos - sizeof(AudHeader), 0x33);
    std::fill(a.payload.end() - 16, a.payload.end(), 0);
    return make_audio_record(a);
}

struct EndCase {
    const char* name;
    // The last record for a file whose records so far end at `pos`.
    std::function<Bytes(uint64_t pos, uint32_t time)> last;
    // What is done to the file after the writer was killed.
    std::function<void(Bytes& file, uint64_t pos, size_t length)> damage;
    bool cut;
};

class EndOfAnUnfinishedFile : public testing::TestWithParam<EndCase> {};

TEST_P(EndOfAnUnfinishedFile, ARecordCutShortIsLeftOutAndReported) {
    std::vector<Bytes> records = varied_records(BEFORE_LAST, 6);
    const uint64_t pos = record_positions(records).back() + records.back().size();
    records.push_back(GetParam().last(pos, 1700000100));
    const std::string dir = make_temp_subdir(std::string("end-") + GetParam().name);
    const ChildRun run = write_in_child(dir + "/rec", records, 1000, -1, BEFORE_LAST + 1);
    ASSERT_TRUE(run.killed);
    ASSERT_EQ(run.completed, BEFORE_LAST + 1);
    Bytes file = read_bytes(dir + "/rec.zef");
    GetParam().damage(file, pos, records.back().size());
    write_bytes(dir + "/killed.zef", file);

    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    const int back = GetParam().cut ? BEFORE_LAST : BEFORE_LAST + 1;
    ASSERT_EQ(zefReader_repairPartition((dir + "/killed.zef").c_str(), out.c_str(), &report), back);
    EXPECT_EQ(report.index_entries, 0);
    EXPECT_EQ(report.cut_short, GetParam().cut ? 1 : 0);
    if (GetParam().cut) {
        EXPECT_EQ(report.cut_offset, static_cast<int64_t>(pos));
        EXPECT_EQ(report.first_damage, static_cast<int64_t>(pos));
        EXPECT_GT(report.bytes_not_placed, 0);
        EXPECT_LE(report.bytes_not_placed, static_cast<int64_t>(records.back().size()));
        EXPECT_EQ(report.data_end, static_cast<int64_t>(pos));
    } else {
        EXPECT_EQ(report.cut_offset, -1);
        EXPECT_EQ(report.first_damage, -1);
        EXPECT_EQ(report.bytes_not_placed, 0);
    }
    expect_same_as_written(out, std::vector<Bytes>(records.begin(), records.begin() + back), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Repair, EndOfAnUnfinishedFile,
    testing::Values(
        // A write stopped by the kill ends at a page boundary of the file;
        // the pre-sized file reads as zeros after it.
        EndCase{"tail_after_a_page_boundary_never_written", [](uint64_t, uint32_t t) { return big_picture(t); },
                [](Bytes& f, uint64_t pos, size_t length) {
                    const uint64_t from = page_after(pos + 300);
                    std::memset(f.data() + from, 0, pos + length - from);
                },
                true},
        EndCase{"header_written_in_part", [](uint64_t, uint32_t t) { return big_picture(t); },
                [](Bytes& f, uint64_t pos, size_t length) { std::memset(f.data() + pos + 40, 0, length - 40); },
                true},
        EndCase{"file_ends_inside_the_last_record", [](uint64_t, uint32_t t) { return big_picture(t); },
                [](Bytes& f, uint64_t pos, size_t length) { f.resize(pos + length / 2); }, true},
        EndCase{"zero_tail_within_one_page",
                [](uint64_t pos, uint32_t t) { return silent_tail_audio(pos, page_after(pos + 500) - 100, t); },
                [](Bytes&, uint64_t, size_t) {}, false},
        // The price of the page rule: a whole record whose last bytes are
        // zeros across a page boundary reads as one cut short.
        EndCase{"zero_tail_across_a_page_boundary",
                [](uint64_t pos, uint32_t t) { return silent_tail_audio(pos, page_after(pos + 500) + 8, t); },
                [](Bytes&, uint64_t, size_t) {}, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ---- what follows a picture's payload ---------------------------------------

// Pictures with each block their status can announce after the payload: the
// scan measures them as the writer stores them.
struct StatusCase {
    const char* name;
    uint32_t status;
};

class BlockAfterThePayload : public testing::TestWithParam<StatusCase> {};

Bytes picture_for_status(uint32_t status, int k) {
    VideoSpec v;
    v.cam = 1 + k % 2;
    v.session_time = 1700000200 + static_cast<uint32_t>(k);
    v.text_block = std::string("FrameNum: ") + std::to_string(k) + '\0';
    v.payload = make_jpeg_payload({}, 301 + 50 * k, static_cast<uint8_t>(k));
    const bool bitmaps = status & 0x10000;
    if (bitmaps) v.bitmap_block = make_bitmap_block({make_pbm("zone", 20, 6, 0x3C)});
    Bytes r = make_video_record(v);  // the payload padded to 4, then the block
    set_i32(r, 40, static_cast<int32_t>(status));
    const size_t head = sizeof(PicHeader) + v.text_block.size();
    if (status & 0x10) {
        // A trailer: its length word after the payload rounded up by 64.
        r.resize(head + ((v.payload.size() + 64) & ~size_t{31}), 0xEE);
        const Bytes trailer = {12, 0, 0, 0, 't', 'r', 'a', 'i', 'l', 'e', 'r', ' ', 'b', 'y', 't', 'e'};
        r.insert(r.end(), trailer.begin(), trailer.end());
    } else if (!bitmaps && !(status & 0x800)) {
        r.resize(head + v.payload.size());  // no padding: nothing follows the payload
    }
    return r;
}

TEST_P(BlockAfterThePayload, RecordsComeBackAsTheWriterStoredThem) {
    std::vector<Bytes> records = varied_records(3, 7);
    for (int k = 0; k < 4; ++k) records.push_back(picture_for_status(GetParam().status, k));
    const std::string dir = make_temp_subdir(std::string("status-") + GetParam().name);
    const ChildRun run = write_in_child(dir + "/rec", records, 1000, -1, static_cast<int>(records.size()));
    ASSERT_TRUE(run.killed);
    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    ASSERT_EQ(zefReader_repairPartition((dir + "/rec.zef").c_str(), out.c_str(), &report),
              static_cast<int>(records.size()));
    EXPECT_EQ(report.bytes_not_placed, 0);
    expect_same_as_written(out, records, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Repair, BlockAfterThePayload,
                         testing::Values(StatusCase{"nothing", 0}, StatusCase{"trailer", 0x10},
                                         StatusCase{"bitmap_block_without_length", 0x800},
                                         StatusCase{"bitmap_block_read_by_the_loader", 0x10000},
                                         StatusCase{"bitmap_block_with_both_bits", 0x10800}),
                         [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// In a finished file the index follows the records: a last record ending in
// zeros across a page boundary is whole there.
TEST(EndOfAFinishedFile, ZerosAtTheEndOfTheLastRecordAreKept) {
    std::vector<Bytes> records = varied_records(BEFORE_LAST, 6);
    const uint64_t pos = record_positions(records).back() + records.back().size();
    records.push_back(silent_tail_audio(pos, page_after(pos + 500) + 8, 1700000100));
    const std::string dir = make_temp_subdir("end-finished");
    write_whole(dir + "/rec", records, 1000);
    const Bytes finished = read_bytes(dir + "/rec.zef");
    Bytes damaged = finished;
    const uint64_t index_at = pos + records.back().size();
    std::memset(damaged.data() + index_at, 0, 4);  // the index header's magic
    write_bytes(dir + "/damaged.zef", damaged);
    ZefRepairReport report;
    ASSERT_EQ(zefReader_repairPartition((dir + "/damaged.zef").c_str(), (dir + "/out.zef").c_str(), &report),
              BEFORE_LAST + 1);
    EXPECT_EQ(report.cut_short, 0);
    EXPECT_EQ(read_bytes(dir + "/out.zef"), finished);
}

}  // namespace
}  // namespace zef_test
