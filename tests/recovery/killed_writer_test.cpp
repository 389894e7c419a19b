// The writer killed with SIGKILL at random points while it records: every
// file it finished reads back whole, and repairing the file it was filling
// gives back every record whose write had returned, byte for byte, in the
// file the writer would have made had it been closed after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "store/format.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr int RECORDS = 480;
constexpr int PER_FILE = 120;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// How the trials ended, for the summary line.
struct Tally {
    int trials = 0, not_killed = 0, no_file = 0, new_file_without_header = 0, last_finished = 0,
        unfinished_empty = 0, unfinished_repaired = 0, cut_short = 0, in_flight_recovered = 0;
    long records_recovered = 0;
};

void expect_records(const std::vector<Stored>& got, const std::vector<Bytes>& records, int first,
                    const std::string& what) {
    for (size_t e = 0; e < got.size(); ++e) {
        SCOPED_TRACE(what + ", record " + std::to_string(first + static_cast<int>(e)));
        ASSERT_LT(first + e, records.size());
        const Bytes& want = records[first + e];
        EXPECT_EQ(got[e].bytes.size(), want.size());
        size_t d = 0;
        while (d < want.size() && d < got[e].bytes.size() && got[e].bytes[d] == want[d]) ++d;
        EXPECT_EQ(d, want.size()) << "first difference at byte " << d;
        uint32_t time;
        int ms;
        record_time(want, &time, &ms);
        EXPECT_EQ(got[e].time, time);
        EXPECT_EQ(got[e].ms, ms);
    }
}

void check_trial(const ChildRun& run, const std::string& dir, const std::vector<Bytes>& records, int trial,
                 Tally* tally) {
    const std::string base = dir + "/rec";
    ++tally->trials;
    if (!run.killed) ++tally->not_killed;
    int files = 0;
    while (file_exists(partition_file_name(base, files))) ++files;
    if (files == 0) {
        EXPECT_EQ(run.completed, 0);
        ++tally->no_file;
        return;
    }
    // Every file but the last was finished: it reads back whole.
    for (int i = 0; i + 1 < files; ++i) {
        std::vector<Stored> got;
        ASSERT_TRUE(read_stored(partition_file_name(base, i), &got)) << "file " << i;
        ASSERT_EQ(got.size(), static_cast<size_t>(PER_FILE)) << "file " << i;
        expect_records(got, records, i * PER_FILE, "finished file " + std::to_string(i));
    }
    const int last = files - 1;
    const int first = last * PER_FILE;
    const std::string path = partition_file_name(base, last);
    const std::string out = dir + "/repaired.zef";
    ZefRepairReport report;
    const int n = zefReader_repairPartition(path.c_str(), out.c_str(), &report);
    if (n < 0) {
        // Killed while the file was being made: it holds no header yet, and
        // no record of it had been written.
        EXPECT_LE(run.completed, first);
        EXPECT_GE(run.completed, first - 1);
        EXPECT_FALSE(file_exists(out));
        ++tally->new_file_without_header;
        return;
    }
    std::vector<Stored> got;
    ASSERT_TRUE(read_stored(n > 0 ? out : path, &got));
    if (n == 0) {
        EXPECT_FALSE(file_exists(out));
    }
    // Every write that returned is there; the one in flight may be.
    const int returned = std::max(0, std::min(run.completed - first, PER_FILE));
    EXPECT_GE(static_cast<int>(got.size()), returned);
    EXPECT_LE(static_cast<int>(got.size()), std::min(returned + 1, PER_FILE));
    expect_records(got, records, first, "last file");
    if (report.cut_short) {
        EXPECT_EQ(static_cast<int>(got.size()), returned) << "a record cut short is the one in flight";
        EXPECT_EQ(report.first_damage, report.cut_offset);
        ++tally->cut_short;
    } else {
        EXPECT_EQ(report.bytes_not_placed, 0);
        EXPECT_EQ(report.first_damage, -1);
    }
    if (static_cast<int>(got.size()) > returned) ++tally->in_flight_recovered;
    tally->records_recovered += static_cast<long>(got.size());
    if (n == 0) {
        if (got.empty()) ++tally->unfinished_empty;
        else ++tally->last_finished;
        return;
    }
    ++tally->unfinished_repaired;
    EXPECT_EQ(n, static_cast<int>(got.size()));
    EXPECT_EQ(report.index_entries, 0);
    // The repaired file is the file the writer makes when it is closed after
    // the same records.
    const std::string ref = make_temp_subdir("kill-ref-" + std::to_string(trial)) + "/rec";
    write_whole(ref, std::vector<Bytes>(records.begin(), records.begin() + first + n), PER_FILE);
    EXPECT_EQ(read_bytes(out), read_bytes(partition_file_name(ref, last))) << "file " << last;
}

TEST(KilledWriter, FinishedFilesReadBackWholeAndRepairRecoversEveryWrittenRecord) {
    const std::vector<Bytes> records = varied_records(RECORDS, 1);
    // How long a whole recording takes here (the quickest of three runs, the
    // first of which warms the caches): the kills land anywhere in it.
    double quickest = 1e9;
    for (int run = 0; run < 3; ++run) {
        const ChildRun whole =
            write_in_child(make_temp_subdir("kill-whole-" + std::to_string(run)) + "/rec", records, PER_FILE, -1);
        ASSERT_FALSE(whole.killed);
        ASSERT_EQ(whole.completed, RECORDS);
        quickest = std::min(quickest, whole.seconds);
    }
    long span_us = static_cast<long>(quickest * 1.1e6) + 1;
    const long trials = env_number("ZEF_KILL_TRIALS", 60);
    const unsigned seed = static_cast<unsigned>(env_number("ZEF_KILL_SEED", 14));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> delay(0, span_us);
    Tally tally;
    for (long t = 0; t < trials && !HasFatalFailure(); ++t) {
        const long d = delay(rng) % span_us;
        SCOPED_TRACE("trial " + std::to_string(t) + " (seed " + std::to_string(seed) + "), kill after " +
                     std::to_string(d) + " us");
        const std::string dir = make_temp_subdir("kill-" + std::to_string(t));
        const ChildRun run = write_in_child(dir + "/rec", records, PER_FILE, d);
        check_trial(run, dir, records, static_cast<int>(t), &tally);
        // The machine may have become quicker: the kills keep to the time a
        // whole recording takes now.
        if (!run.killed) span_us = std::min(span_us, static_cast<long>(run.seconds * 1.1e6) + 1);
    }
    std::printf(
        "kill trials: %d over %ld us; not killed %d, before the first file %d, in a new file without header %d, "
        "last file finished %d, unfinished without records %d, unfinished repaired %d (in-flight record whole %d, "
        "cut short %d); %ld records recovered from last files\n",
        tally.trials, span_us, tally.not_killed, tally.no_file, tally.new_file_without_header, tally.last_finished,
        tally.unfinished_empty, tally.unfinished_repaired, tally.in_flight_recovered, tally.cut_short,
        tally.records_recovered);
}

}  // namespace
}  // namespace zef_test
