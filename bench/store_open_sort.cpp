// Opening a file with a 100,000-entry index: stored in time order, stored
// reversed, stored in reversed blocks of 1,000 entries (100 runs the sort
// reverses and then merges), and reading the same bytes without any checking
// or sorting.
//
//   build/bench/bench_store_open_sort --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "services/log.h"
#include "store/partition.h"
#include "support/store_bench_files.h"

namespace {

// Compares the cost of opening a partition for different stored orders of its index. Three
// recordings of equal size are written once, and two of them then have their stored index
// rearranged in place. The open benchmarks share one timed loop and differ only in the path, while
// the last one reads the index with bare system calls as a lower bound.
constexpr int ENTRIES = 100000;

struct Files {
    std::string sorted, reversed, blocks_reversed;
    Files() {
        // Only the first file of each recording is used; at(0) throws if none was written.
        sorted = store_bench::write_recording(store_bench::temp_dir() + "/sorted", ENTRIES, 200).at(0);
        reversed = store_bench::write_recording(store_bench::temp_dir() + "/reversed", ENTRIES, 200).at(0);
        store_bench::reverse_stored_index(reversed);
        blocks_reversed = store_bench::write_recording(store_bench::temp_dir() + "/blocks", ENTRIES, 200).at(0);
        store_bench::reverse_stored_index_blocks(blocks_reversed, 1000);
    }
};

// The files are made on the first call. Callers call this before their timing loop starts, so
// writing and reversing stay out of the measured time.
const Files& files() {
    static Files f;
    return f;
}

// Drops the library's log messages, so that printing them does not add to the timings.
int quiet(int, const char*, va_list) { return 0; }

void open_and_close(benchmark::State& state, const std::string& path) {
    zefReader_setLogCallback(quiet);
    for (auto _ : state) {
        PartitionContext* ctx = partition_open(path.c_str(), 0);
        // Checking the count makes an open that lost entries fail the benchmark instead of looking
        // fast.
        if (!ctx || ctx->index.n_entries != ENTRIES) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(ctx);
        partition_close(ctx);
    }
    state.counters["entries"] = ENTRIES;
}

void BM_OpenSorted(benchmark::State& state) { open_and_close(state, files().sorted); }
void BM_OpenReversed(benchmark::State& state) { open_and_close(state, files().reversed); }
void BM_OpenBlocksReversed(benchmark::State& state) {
    open_and_close(state, files().blocks_reversed);
}

// The floor: header, table and index read with plain calls into a buffer.
void BM_ReadIndexBytesOnly(benchmark::State& state) {
    const std::string& path = files().reversed;
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        FileHeader fh;
        SectionEntry table[2];
        IndexHeader ih;
        bool ok = ::pread(fd, &fh, sizeof fh, 0) == sizeof fh && ::pread(fd, table, sizeof table, 28) == sizeof table &&
                  ::pread(fd, &ih, sizeof ih, table[1].offset) == sizeof ih;
        // Both factors are widened first, so the product is computed in size_t and not in a
        // narrower type.
        std::vector<uint8_t> index(static_cast<size_t>(ih.n_entries) * static_cast<size_t>(ih.entry_size));
        // The entries begin 24 bytes into the section, whose start holds the index header read
        // above; a short read counts as a failure.
        ok = ok && ::pread(fd, index.data(), index.size(), table[1].offset + 24) == static_cast<ssize_t>(index.size());
        if (!ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(index.data());
        ::close(fd);
    }
    state.counters["entries"] = ENTRIES;
}

BENCHMARK(BM_OpenSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReversed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBlocksReversed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIndexBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
