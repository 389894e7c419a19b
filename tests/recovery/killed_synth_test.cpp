// The recording maker (`zeftool synth`, a real program writing through the
// library) killed with SIGKILL at random points. A full run with the same
// options makes the same bytes, so it tells what every file should hold:
// the files finished before the kill are identical to it, and repairing the
// file being filled gives back exactly its records whose bytes had all
// reached the file, byte for byte, in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "recovery_support.h"
#include "store/partition.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr uint64_t PAGE = 4096;

// Runs zeftool synth into `base`. With kill_after_us >= 0 it is killed that
// long after its first file appeared (before, it makes its pictures).
// Returns the seconds from its first file to its end.
double run_synth(const std::string& base, long kill_after_us) {
    const pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(ZEFTOOL_BINARY, "zeftool", "synth", base.c_str(), "--cameras", "3", "--seconds", "6", "--audio",
              "--mpeg4", "--partition-mib", "0.25", "--reuse", "4", "--threads", "1", "--seed", "5",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string first = base + "_000.zef";
    int status = 0;
    bool ended = false;
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && !file_exists(first))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto writing = std::chrono::steady_clock::now();
    if (!ended && kill_after_us >= 0) {
        // Asleep most of the time, then a busy wait for the last few
        // milliseconds, which sleeping would overshoot.
        const auto until = writing + std::chrono::microseconds(kill_after_us);
        std::this_thread::sleep_until(until - std::chrono::milliseconds(3));
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(pid, SIGKILL);
    }
    if (!ended) waitpid(pid, &status, 0);
    if (kill_after_us < 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
}

// The files of a run in order: rec_000.zef, rec_000_001.zef, ...
std::vector<std::string> run_files(const std::string& base) {
    std::vector<std::string> files;
    for (int n = 0; file_exists(partition_file_name(base + "_000", n)); ++n)
        files.push_back(partition_file_name(base + "_000", n));
    return files;
}

struct Placed {
    uint64_t at;  // file offset
    uint32_t size;
};

// Where the finished file's index puts its records, in index order.
std::vector<Placed> placement(const std::string& path) {
    std::vector<Placed> out;
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    if (!ctx) return out;
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    for (int i = 0; i < n; ++i) {
        partition_set_position(ctx, i);
        uint32_t size = 0;
        const int offset = partition_get_index_info(ctx, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
        out.push_back({static_cast<uint64_t>(ctx->data_start_offset) + static_cast<uint32_t>(offset), size});
    }
    partition_close(ctx);
    return out;
}

// Records at the front of `killed` whose bytes are all those of the full run.
size_t complete_records(const Bytes& killed, const Bytes& full, const std::vector<Placed>& at) {
    size_t k = 0;
    while (k < at.size() && at[k].at + at[k].size <= killed.size() &&
           std::equal(full.begin() + static_cast<long>(at[k].at), full.begin() + static_cast<long>(at[k].at + at[k].size),
                      killed.begin() + static_cast<long>(at[k].at)))
        ++k;
    return k;
}

// The rule that takes a last record ending in zeros across a page boundary
// for one cut short.
bool zero_tail_across_a_page(const Bytes& file, const Placed& p) {
    uint64_t z = p.at + p.size;
    while (z > p.at && file[z - 1] == 0) --z;
    return (z + PAGE - 1) / PAGE * PAGE < p.at + p.size;
}

TEST(KilledWriter, TheRecordingMakerKilledAtRandomLosesNothingItHadWritten) {
    const std::string ref = make_temp_subdir("synth-full") + "/rec";
    const double seconds = run_synth(ref, -1);
    const std::vector<std::string> full = run_files(ref);
    ASSERT_GE(full.size(), 5u);
    const char* env = std::getenv("ZEF_SYNTH_KILL_TRIALS");
    const long trials = env && *env ? std::strtol(env, nullptr, 10) : 12;
    std::mt19937 rng(27);
    // The kills land while it writes its files.
    std::uniform_int_distribution<long> delay(0, static_cast<long>(seconds * 1.05e6));
    int repaired = 0, whole = 0, no_header = 0, indexed = 0, recovered = 0, cut = 0;
    for (long t = 0; t < trials && !HasFatalFailure(); ++t) {
        const long d = delay(rng);
        SCOPED_TRACE("trial " + std::to_string(t) + ", kill after " + std::to_string(d) + " us");
        const std::string dir = make_temp_subdir("synth-kill-" + std::to_string(t));
        run_synth(dir + "/rec", d);
        const std::vector<std::string> files = run_files(dir + "/rec");
        ASSERT_LE(files.size(), full.size());
        if (files.empty()) continue;
        for (size_t i = 0; i + 1 < files.size(); ++i)
            EXPECT_EQ(read_bytes(files[i]), read_bytes(full[i])) << "finished file " << i;
        const size_t last = files.size() - 1;
        const Bytes killed = read_bytes(files[last]);
        const Bytes reference = read_bytes(full[last]);
        if (killed == reference) {
            ++whole;
            continue;
        }
        const std::vector<Placed> at = placement(full[last]);
        const size_t k = complete_records(killed, reference, at);
        ZefRepairReport report;
        const std::string out = dir + "/repaired.zef";
        const int n = zefReader_repairPartition(files[last].c_str(), out.c_str(), &report);
        if (n < 0) {
            // Killed while the file was made: empty, or pre-sized but its
            // headers not all written yet.
            const bool data_header = killed.size() >= 56 && std::equal(killed.begin() + 52, killed.begin() + 56, "DAT");
            EXPECT_FALSE(data_header) << "only a file without its data header cannot be examined";
            EXPECT_EQ(k, 0u);
            ++no_header;
            continue;
        }
        // Nothing to repair: killed after the index was written, before the
        // file was cut to its size; the file reads as it is.
        std::vector<Stored> got;
        ASSERT_TRUE(read_stored(n > 0 ? out : files[last], &got));
        const bool rule = report.cut_short && k > 0 && got.size() + 1 == k && zero_tail_across_a_page(killed, at[k - 1]);
        EXPECT_TRUE(got.size() == k || rule) << got.size() << " records recovered of " << k << " complete";
        std::vector<Stored> want;
        ASSERT_TRUE(read_stored(full[last], &want));
        for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
            EXPECT_EQ(got[i].bytes, want[i].bytes) << "record " << i;
            EXPECT_EQ(got[i].time, want[i].time) << "record " << i;
            EXPECT_EQ(got[i].ms, want[i].ms) << "record " << i;
        }
        if (n > 0) ++repaired;
        else ++indexed;
        recovered += static_cast<int>(got.size());
        if (report.cut_short) ++cut;
    }
    std::printf("synth kill trials: %ld over %.0f us of writing; last file as in the full run %d, without data header "
                "%d, indexed but not cut to size %d, repaired %d (%d records back, %d cut short)\n",
                trials, seconds * 1.05e6, whole, no_header, indexed, repaired, recovered, cut);
}

}  // namespace
}  // namespace zef_test
