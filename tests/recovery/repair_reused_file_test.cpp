// A file the writer reused: a file of the partition size that is there
// already is written over from its start without being cleared, so when
// the new writer is killed too, an earlier recording's records follow its
// own. Repair gives back the new recording's records only; the earlier ones,
// none of them later than the file's first record, are left out and
// reported. Records after damage that belong to the recording still come
// back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr int EARLIER = 80;  // records of the earlier recording
// varied_records begins a recording at 1700000000 + seed seconds and adds a
// second every five records: the earlier one ends 16 s after its start, the
// new one begins 1 s after that, as when a killed recorder is started again.
constexpr unsigned EARLIER_SEED = 3;
constexpr unsigned NEW_SEED = EARLIER_SEED + EARLIER / 5 + 1;

struct ReuseCase {
    const char* name;
    int written;  // records of the new recording before its writer is killed
};

class ReusedFile : public testing::TestWithParam<ReuseCase> {};

TEST_P(ReusedFile, OnlyTheNewRecordingsRecordsComeBack) {
    const ReuseCase c = GetParam();
    const std::string dir = make_temp_subdir(std::string("reused-") + c.name);
    const std::string base = dir + "/rec";
    const std::vector<Bytes> earlier = varied_records(EARLIER, EARLIER_SEED);
    const std::vector<Bytes> later = varied_records(EARLIER, NEW_SEED);
    // Both writers are killed in the first file; the second finds it at its
    // full size and writes over it.
    ASSERT_TRUE(write_in_child(base, earlier, 1000, -1, EARLIER).killed);
    ASSERT_TRUE(write_in_child(base, later, 1000, -1, c.written).killed);

    LogCapture log;
    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    ASSERT_EQ(zefReader_repairPartition((base + ".zef").c_str(), out.c_str(), &report), c.written);
    EXPECT_EQ(report.index_entries, 0);
    EXPECT_EQ(report.pictures + report.texts + report.audio, c.written);
    const std::vector<Bytes> kept(later.begin(), later.begin() + c.written);
    const uint64_t end = record_positions(kept).back() + kept.back().size();
    EXPECT_EQ(report.data_end, static_cast<int64_t>(end));
    // The rest of the earlier recording's bytes are not in the copy.
    EXPECT_EQ(report.first_damage, static_cast<int64_t>(end));
    const std::vector<uint64_t> at = record_positions(earlier);
    const uint64_t earlier_end = at.back() + earlier.back().size();
    EXPECT_EQ(report.bytes_not_placed, static_cast<int64_t>(earlier_end - end));
    EXPECT_EQ(log.count_containing("of an earlier recording"), 1);

    const std::string ref = make_temp_subdir(std::string("reused-ref-") + c.name) + "/rec";
    write_whole(ref, kept, 1000);
    EXPECT_EQ(read_bytes(out), read_bytes(ref + ".zef"));
}

INSTANTIATE_TEST_SUITE_P(Repair, ReusedFile,
                         testing::Values(ReuseCase{"one_record", 1}, ReuseCase{"a_few_records", 7},
                                         ReuseCase{"most_of_the_earlier_length", 61}),
                         [](const testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

void set_time(Bytes& record, uint32_t time) {
    PicHeader p;
    std::memcpy(&p, record.data(), sizeof p);
    p.session_time = time;
    std::memcpy(record.data(), &p, sizeof p);
}

// Damage right after the first record of a file that was not reused, the
// record after the damage and the file's last record stamped a second before
// the first (records reach the writer out of time order now and then): they
// and every other record after the damage come back.
TEST(ReusedFile, ARecordAfterDamageStampedBeforeTheFirstIsKeptWithTheLaterOnes) {
    std::vector<Bytes> records = varied_records(12, 8);
    uint32_t first_time = 0;
    int ms = 0;
    record_time(records[0], &first_time, &ms);
    set_time(records[2], first_time - 1);
    set_time(records[11], first_time - 1);
    const std::string dir = make_temp_subdir("jitter");
    ASSERT_TRUE(write_in_child(dir + "/rec", records, 1000, -1, static_cast<int>(records.size())).killed);
    Bytes file = read_bytes(dir + "/rec.zef");
    const std::vector<uint64_t> at = record_positions(records);
    std::memset(file.data() + at[1], 0x5A, records[1].size());
    write_bytes(dir + "/damaged.zef", file);

    LogCapture log;
    ZefRepairReport report;
    const std::string out = dir + "/repaired.zef";
    ASSERT_EQ(zefReader_repairPartition((dir + "/damaged.zef").c_str(), out.c_str(), &report), 11);
    EXPECT_EQ(report.bytes_not_placed, static_cast<int64_t>(records[1].size()));
    EXPECT_EQ(log.count_containing("of an earlier recording"), 0);
    records.erase(records.begin() + 1);
    const std::string ref = make_temp_subdir("jitter-ref") + "/rec";
    write_whole(ref, records, 1000);
    EXPECT_EQ(read_bytes(out), read_bytes(ref + ".zef"));
}

}  // namespace
}  // namespace zef_test
