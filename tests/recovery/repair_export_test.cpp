// What zefReader_repairPartition refuses, when it has nothing to do, and
// that it never touches anything but the new file.
#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

// Entry names only, "." and ".." included. Those two are on both sides of a before/after
// comparison and cancel out; contents are compared separately with read_bytes.
std::set<std::string> folder_names(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) names.insert(e->d_name);
    if (d) closedir(d);
    return names;
}

// One row of the table below. The test body expects an unchanged folder for every row, so only
// cases that end in a refusal or with nothing to repair fit here.
struct Outcome {
    const char* name;
    // Makes the file to repair in `dir` and returns its path.
    std::function<std::string(const std::string& dir)> make;
    // -1 for a refusal, 0 when there is nothing to repair.
    int result;
    // An empty string skips the log check; it does not demand a silent log.
    const char* message;  // part of a REPAIR message that must be logged, or ""
    int records;          // records the report counts
    int32_t index_entries;
};

class RepairOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(RepairOutcome, ResultReportAndNothingWrittenUnlessRepaired) {
    const std::string dir = make_temp_subdir(std::string("outcome-") + GetParam().name);
    const std::string path = GetParam().make(dir);
    // Taken after make(), which puts its own files into `dir`. The log capture also starts only
    // now, so messages from building the input are not counted.
    const std::set<std::string> before = folder_names(dir);
    LogCapture log;
    ZefRepairReport report;
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), (dir + "/out.zef").c_str(), &report), GetParam().result);
    EXPECT_EQ(folder_names(dir), before) << "nothing is written";
    if (*GetParam().message) {
        EXPECT_EQ(log.count_containing(GetParam().message), 1);
    }
    // Checked for refusals too: after a -1 the counts must read 0.
    EXPECT_EQ(report.pictures + report.texts + report.audio + report.layouts, GetParam().records);
    EXPECT_EQ(report.index_entries, GetParam().index_entries);
}

// 9 records at up to 100 per file stay in one file, so rec.zef holds them all and its index is
// complete: result 0, 9 records, 9 entries.
std::string finished(const std::string& dir) {
    write_whole(dir + "/rec", varied_records(9, 8), 100);
    return dir + "/rec.zef";
}

INSTANTIATE_TEST_SUITE_P(
    Repair, RepairOutcome,
    testing::Values(
        Outcome{"not_a_zef_file",
                [](const std::string& dir) {
                    // 300 bytes is more than the 212 (28 + 2 * 12 + 160) this library's writer
                    // puts before its first record, so the content gives the file away, not its
                    // length.
                    write_bytes(dir + "/notes.zef", Bytes(300, 'x'));
                    return dir + "/notes.zef";
                },
                -1, "is not a ZEF file", 0, 0},
        Outcome{"missing_file", [](const std::string& dir) { return dir + "/missing.zef"; }, -1,
                "REPAIR: failed to open", 0, 0},
        Outcome{"no_data_section_header",
                [](const std::string& dir) {
                    ZefFileRecipe recipe;
                    recipe.records = {audio_record(1, 1000, 0, 32)};
                    recipe.entries = entries_for(recipe.records);
                    // The one field set wrong: record and entries match each other, so the refusal
                    // comes from the data header alone.
                    recipe.data_magic = 0x12345678;
                    write_bytes(dir + "/nodata.zef", build_zef(recipe));
                    return dir + "/nodata.zef";
                },
                -1, "has no data section header", 0, 0},
        Outcome{"finished_file", finished, 0, "", 9, 9},
        Outcome{"killed_before_the_first_record",
                [](const std::string& dir) {
                    // -1 turns the timed kill off; 0 makes the child kill itself before any of the
                    // three records is written.
                    write_in_child(dir + "/rec", varied_records(3, 8), 100, -1, 0);
                    return dir + "/rec.zef";
                },
                0, "", 0, 0}),
    [](const testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// The child stops itself after the last record, so all of them are written but the file is never
// finished. Keep `records` at 100 or below, or they spread over more files than the one returned.
std::string unfinished(const std::string& dir, int records) {
    const ChildRun run = write_in_child(dir + "/rec", varied_records(records, 9), 100, -1, records);
    // A child that ended normally would have finished the file and left nothing to repair.
    EXPECT_TRUE(run.killed);
    return dir + "/rec.zef";
}

TEST(RepairOutput, AnExistingOutputIsRefusedAndLeftAsItWas) {
    const std::string dir = make_temp_subdir("existing-output");
    const std::string path = unfinished(dir, 5);
    const Bytes original = read_bytes(path);
    write_bytes(dir + "/taken.zef", Bytes{'k', 'e', 'e', 'p'});
    LogCapture log;
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), (dir + "/taken.zef").c_str(), nullptr), -1);
    EXPECT_EQ(log.count_containing("taken.zef exists"), 1);
    EXPECT_EQ(read_bytes(dir + "/taken.zef"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(read_bytes(path), original);
    // The file itself is no place for its repaired copy either.
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), path.c_str(), nullptr), -1);
    EXPECT_EQ(read_bytes(path), original);
}

// A link of that name, even one to nothing, could send the copy elsewhere.
TEST(RepairOutput, AnOutputNameThatIsALinkIsRefused) {
    const std::string dir = make_temp_subdir("output-link");
    const std::string path = unfinished(dir, 3);
    // The target does not exist, so a check that follows the link would find the name free.
    ASSERT_EQ(symlink((dir + "/elsewhere.zef").c_str(), (dir + "/link.zef").c_str()), 0);
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), (dir + "/link.zef").c_str(), nullptr), -1);
    // Creating a file through the link would make it here.
    EXPECT_FALSE(file_exists(dir + "/elsewhere.zef"));
}

TEST(RepairOutput, WithoutAnOutputTheFileIsOnlyExamined) {
    const std::string dir = make_temp_subdir("examine-only");
    const std::string path = unfinished(dir, 7);
    const std::set<std::string> before = folder_names(dir);
    ZefRepairReport examined, repaired;
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), nullptr, &examined), 7);
    EXPECT_EQ(folder_names(dir), before);
    EXPECT_EQ(zefReader_repairPartition(path.c_str(), (dir + "/out.zef").c_str(), &repaired), 7);
    // Compares every byte of the two structs, padding included, so both calls have to leave the
    // whole report the same, not just the fields read here.
    EXPECT_EQ(std::memcmp(&examined, &repaired, sizeof examined), 0) << "the same findings";
    // The 7 records were found by scanning, as the killed writer left no index entries.
    EXPECT_EQ(examined.index_entries, 0);
    // The repaired copy has nothing left to repair.
    EXPECT_EQ(zefReader_repairPartition((dir + "/out.zef").c_str(), nullptr, &repaired), 0);
    // `repaired` was filled again by the last call and now describes out.zef: one entry for each
    // of the 7 records.
    EXPECT_EQ(repaired.index_entries, 7);
}

}  // namespace
}  // namespace zef_test
