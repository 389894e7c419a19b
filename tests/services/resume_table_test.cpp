// The resume table within one process: what a record writes, what a look-up
// finds, the order and the cap, and how a damaged area is treated.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <tuple>

#include "services/log.h"
#include "services/resume_table.h"
#include "support/services_resume_area.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

using zef_test::ResumeArea;
using zef_test::ResumeRecord;

class ResumeTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(zefReader_getSharedMemFile(), nullptr);
        zef_test::resume_area_write(0, 0, {});  // a new, zeroed area
    }
};

DisplaySettings request_for(int32_t servername_hash, uint32_t id) {
    DisplaySettings s;
    zefReader_setDisplaySettingsDefaults(&s);
    s.servername_hash = servername_hash;
    s.id = id;
    return s;
}

ResumeRecord entry(int32_t hash, uint32_t id, int32_t position, int64_t time) {
    return ResumeRecord{1234, hash, id, position, 0, 0, time};
}

TEST_F(ResumeTable, HandleIsMadeOnceAndBackedByTheSharedFile) {
    void* first = zefReader_getSharedMemFile();
    EXPECT_EQ(zefReader_getSharedMemFile(), first);
    struct stat st;
    ASSERT_EQ(stat(zef_test::resume_area_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(zef_test::kResumeFileSize));
}

TEST_F(ResumeTable, FirstRecordIntoANewAreaWritesVersionUsedAndTheEntry) {
    int64_t before = zef_test::resume_clock_now();
    EXPECT_EQ(resume_table_record(77, 42, 1500, 2), 1);
    int64_t after = zef_test::resume_clock_now();
    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.version, 5u);
    EXPECT_EQ(a.used, 32u);
    ASSERT_EQ(a.entries.size(), 1u);
    const ResumeRecord& e = a.entries[0];
    EXPECT_EQ(e.pid, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(e.servername_hash, 77);
    EXPECT_EQ(e.id, 42u);
    EXPECT_EQ(e.position, 1500);
    EXPECT_EQ(e.file_index, 2);
    EXPECT_EQ(e.reserved, 0u);
    EXPECT_GE(e.time, before);
    EXPECT_LE(e.time, after);
}

TEST_F(ResumeTable, LookupFindsOnlyTheSameServerAndId) {
    resume_table_record(77, 42, 1500, 2);
    resume_table_record(78, 43, 9, 0);

    DisplaySettings found = request_for(77, 42);
    EXPECT_TRUE(resume_table_lookup(&found));
    EXPECT_EQ(found.seek_position, 1500);
    EXPECT_EQ(found.file_index, 2);

    for (DisplaySettings s : {request_for(77, 43), request_for(78, 42), request_for(0, 0)}) {
        DisplaySettings before = s;
        EXPECT_FALSE(resume_table_lookup(&s));
        EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s));
    }
}

TEST_F(ResumeTable, RecordingAClientAgainKeepsOneEntryWithTheNewPositionFirst) {
    EXPECT_EQ(resume_table_record(1, 10, 100, 0), 1);
    EXPECT_EQ(resume_table_record(1, 20, 200, 0), 2);
    EXPECT_EQ(resume_table_record(1, 30, 300, 0), 3);
    EXPECT_EQ(resume_table_record(1, 10, 101, 1), 3);
    ResumeArea a = zef_test::resume_area_read();
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries[0].id, 10u);
    EXPECT_EQ(a.entries[0].position, 101);
    EXPECT_EQ(a.entries[0].file_index, 1);
    EXPECT_EQ(a.entries[1].id, 30u);
    EXPECT_EQ(a.entries[2].id, 20u);
    EXPECT_GT(a.entries[0].time, a.entries[1].time);
    EXPECT_GT(a.entries[1].time, a.entries[2].time);
}

TEST_F(ResumeTable, AFullTableDropsItsOldestEntryForANewClient) {
    int64_t now = zef_test::resume_clock_now();
    std::vector<ResumeRecord> full;
    for (uint32_t i = 0; i < 1000; ++i) full.push_back(entry(5, i, static_cast<int32_t>(i), now - 1000 - i));
    zef_test::resume_area_write(5, 32000, full);

    EXPECT_EQ(resume_table_record(5, 5000, 7, 0), 1000);
    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.used, 32000u);
    ASSERT_EQ(a.entries.size(), 1000u);
    EXPECT_EQ(a.entries[0].id, 5000u);
    for (uint32_t i = 1; i < 1000; ++i) ASSERT_EQ(a.entries[i].id, i - 1) << "entry " << i;  // 999 is gone

    // A client already in the full table is replaced, nothing is dropped.
    EXPECT_EQ(resume_table_record(5, 500, 8, 0), 1000);
    a = zef_test::resume_area_read();
    EXPECT_EQ(a.entries[0].id, 500u);
    EXPECT_EQ(a.entries[0].position, 8);
    EXPECT_EQ(a.entries[1].id, 5000u);
    EXPECT_EQ(a.entries.back().id, 998u);
}

// An area that holds one client many times (another process wrote it so)
// keeps that client once when it is recorded: its copies must not fill the
// table and push every other client out.
TEST_F(ResumeTable, AClientHeldManyTimesKeepsOneEntryAndTheOthersStay) {
    int64_t now = zef_test::resume_clock_now();
    std::vector<ResumeRecord> copies(1000, entry(0, 0, 0, now - 5000));
    zef_test::resume_area_write(5, 32000, copies);

    EXPECT_EQ(resume_table_record(7, 1, 11, 0), 1000);  // a new client: the oldest copy goes
    EXPECT_EQ(resume_table_record(0, 0, 22, 0), 2);      // the copied client, once
    EXPECT_EQ(resume_table_record(7, 2, 33, 0), 3);
    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.used, 3u * 32);
    std::set<std::pair<int32_t, uint32_t>> clients;
    for (const ResumeRecord& r : a.entries) clients.insert({r.servername_hash, r.id});
    EXPECT_EQ(clients.size(), 3u);
    for (auto [hash, id, position] : {std::tuple<int32_t, uint32_t, int32_t>{7, 1, 11}, {0, 0, 22}, {7, 2, 33}}) {
        DisplaySettings s = request_for(hash, id);
        EXPECT_TRUE(resume_table_lookup(&s)) << hash << "/" << id;
        EXPECT_EQ(s.seek_position, position);
    }
}

TEST_F(ResumeTable, AnEntryAheadOfTheClockIsPutJustBehindTheNewOne) {
    int64_t future = zef_test::resume_clock_now() + 3600LL * 1000000000;  // from before a clock restart
    int64_t past = zef_test::resume_clock_now() - 1000;
    zef_test::resume_area_write(5, 64, {entry(9, 1, 11, future), entry(9, 2, 22, past)});

    EXPECT_EQ(resume_table_record(9, 3, 33, 0), 3);
    ResumeArea a = zef_test::resume_area_read();
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries[0].id, 3u);
    EXPECT_EQ(a.entries[1].id, 1u);
    EXPECT_EQ(a.entries[1].time, a.entries[0].time - 1);
    EXPECT_EQ(a.entries[2].id, 2u);
    EXPECT_EQ(a.entries[2].time, past);
}

struct DamageCase {
    const char* what;
    uint32_t version;
    uint32_t used;
    bool version_warning;
};

class ResumeTableDamaged : public ResumeTable, public ::testing::WithParamInterface<DamageCase> {};

// Whatever another process left there, a look-up finds nothing in it and
// the next record starts a fresh table.
TEST_P(ResumeTableDamaged, LookupFindsNothingAndTheNextRecordRepairsIt) {
    const DamageCase& c = GetParam();
    std::vector<ResumeRecord> entries(4, entry(3, 4, 44, zef_test::resume_clock_now()));
    zef_test::resume_area_write(c.version, c.used, entries);

    zef_test::LogCapture log;
    DisplaySettings s = request_for(3, 4);
    EXPECT_FALSE(resume_table_lookup(&s));
    EXPECT_EQ(s.seek_position, -1);
    EXPECT_EQ(log.has("Invalid shared memory file, version mismatch", LOG_WARNING), c.version_warning);

    log.clear();
    EXPECT_EQ(resume_table_record(3, 5, 55, 0), 1);
    EXPECT_EQ(log.has("Invalid shared memory file, version mismatch", LOG_WARNING), c.version_warning);
    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.version, 5u);
    EXPECT_EQ(a.used, 32u);
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].id, 5u);
    EXPECT_EQ(a.entries[0].position, 55);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ResumeTableDamaged,
    ::testing::Values(DamageCase{"other_version", 4, 128, true}, DamageCase{"garbage_version", 0xFFFFFFFF, 128, true},
                      DamageCase{"used_zero", 5, 0, false}, DamageCase{"used_below_one_entry", 5, 16, false},
                      DamageCase{"used_not_whole_entries", 5, 100, false},
                      DamageCase{"used_beyond_the_area", 5, 32032, false},
                      DamageCase{"used_huge", 5, 0xFFFFFFE0, false}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.what); });

TEST_F(ResumeTable, ABackingFileCutShortIsGrownBackInsteadOfFaulting) {
    resume_table_record(1, 1, 1, 0);
    ASSERT_EQ(truncate(zef_test::resume_area_path().c_str(), 100), 0);
    // The first entry survived the cut, the rest of the area reads as zero.
    EXPECT_EQ(resume_table_record(1, 2, 2, 0), 2);
    struct stat st;
    ASSERT_EQ(stat(zef_test::resume_area_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(zef_test::kResumeFileSize));
    ASSERT_EQ(truncate(zef_test::resume_area_path().c_str(), 0), 0);
    DisplaySettings s = request_for(1, 2);
    EXPECT_FALSE(resume_table_lookup(&s));
    EXPECT_EQ(resume_table_record(1, 3, 3, 0), 1);
}

}  // namespace
