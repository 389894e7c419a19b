// Repairing a 50 MiB partition whose writer stopped before it wrote the index
// (2,000 records of 20 KiB, then the zero space of the pre-sized file),
// against only examining it (what `zeftool info` does for an empty file) and
// against copying the same file with plain read() and write() calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/partition.h"
#include "support/store_bench_files.h"
#include "zefreader.h"

namespace {

constexpr int RECORDS = 2000;
constexpr uint32_t RECORD = 20 * 1024;

// The file as a killed writer leaves it: its records, an index claiming none.
const std::string& unfinished_file() {
    static const std::string path = [] {
        const std::string base = store_bench::temp_dir() + "/killed";
        PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX,
                                                           100000, IDX_64);
        std::vector<uint8_t> r = store_bench::video_record(RECORD, 1600000000, 0);
        for (int i = 0; i < RECORDS; ++i) {
            const uint32_t time = 1600000000u + static_cast<uint32_t>(i / 25);
            const uint32_t ms = static_cast<uint32_t>(i % 25) * 40;
            std::memcpy(&r[44], &time, 4);
            std::memcpy(&r[48], &ms, 4);
            partition_write_data(ctx, r.data(), static_cast<int>(r.size()), time, 0, 0);
        }
        ctx->flags &= ~2;  // closed without being finished
        partition_close_write(ctx);
        return partition_file_name(base, 0);
    }();
    return path;
}

void BM_Repair(benchmark::State& state) {
    const std::string out = store_bench::temp_dir() + "/repaired.zef";
    for (auto _ : state) {
        if (zefReader_repairPartition(unfinished_file().c_str(), out.c_str(), nullptr) != RECORDS)
            state.SkipWithError("repair failed");
        state.PauseTiming();
        ::unlink(out.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * store_bench::file_size(unfinished_file()));
}

void BM_ExamineOnly(benchmark::State& state) {
    for (auto _ : state)
        if (zefReader_repairPartition(unfinished_file().c_str(), nullptr, nullptr) != RECORDS)
            state.SkipWithError("examine failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * store_bench::file_size(unfinished_file()));
}

void BM_PlainCopy(benchmark::State& state) {
    const std::string out = store_bench::temp_dir() + "/copy.zef";
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        int in = ::open(unfinished_file().c_str(), O_RDONLY);
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(fd, buffer.data(), static_cast<size_t>(n)) != n) state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
        ::close(in);
        state.PauseTiming();
        ::unlink(out.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * store_bench::file_size(unfinished_file()));
}

}  // namespace

BENCHMARK(BM_Repair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExamineOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
