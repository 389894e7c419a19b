// Writing 1 GiB of records (about 20 partition files of 50 MiB) through the
// writer, against writing the same bytes into as many files with plain
// write() calls and against `dd`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "store/partition.h"
#include "support/store_bench_files.h"

namespace {

constexpr uint32_t RECORD = 256 * 1024;
constexpr int RECORDS = 4096;  // 1 GiB
// Widened to 64 bits because the rate multiplies it by the iteration count: five passes make 5
// GiB, more than 32 bits can hold.
constexpr int64_t TOTAL = static_cast<int64_t>(RECORD) * RECORDS;

void BM_Write1GiB(benchmark::State& state) {
    const std::string base = store_bench::temp_dir() + "/write";
    int files = 0;
    for (auto _ : state) {
        files = static_cast<int>(store_bench::write_recording(base, RECORDS, RECORD).size());
        // Deleting stays off the clock, but it has to happen in every pass so that the next one
        // creates its files anew instead of overwriting old ones.
        state.PauseTiming();
        store_bench::remove_recording(base);
        state.ResumeTiming();
    }
    state.counters["files"] = files;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TOTAL);
}

void BM_PlainWrite1GiB(benchmark::State& state) {
    const std::string base = store_bench::temp_dir() + "/plain";
    const std::vector<uint8_t> record = store_bench::video_record(RECORD, 1600000000, 0);
    const int per_file = 50 * 4 - 1;  // records per 50 MiB file, as the writer fits them
    for (auto _ : state) {
        int fd = -1, file = 0;
        for (int i = 0; i < RECORDS; ++i) {
            // A file is opened at records 0, 199, 398 and so on up to 3980, which makes 21 files
            // with 116 records in the last. At record 0 fd is still -1, so there is nothing to
            // close.
            if (i % per_file == 0) {
                if (fd >= 0) ::close(fd);
                fd = ::open((base + std::to_string(file++)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            }
            // A short write counts as a failure too, since the byte total reported below assumes
            // whole records.
            if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
                state.SkipWithError("write failed");
        }
        ::close(fd);
        state.PauseTiming();
        for (int f = 0; f < file; ++f) ::unlink((base + std::to_string(f)).c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TOTAL);
}

void BM_DdWrite1GiB(benchmark::State& state) {
    const std::string out = store_bench::temp_dir() + "/dd.out";
    const std::string command = "dd if=/dev/zero of='" + out + "' bs=256K count=4096 status=none";
    for (auto _ : state) {
        // The measured time includes starting the shell and dd.
        if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
        state.PauseTiming();
        ::unlink(out.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TOTAL);
}

BENCHMARK(BM_Write1GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PlainWrite1GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Real time is essential here: dd runs in a child process, whose processor time is not charged to
// this one.
BENCHMARK(BM_DdWrite1GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
