// Reading every record of a 50 MiB file in cursor order, against reading the
// same file with plain read() calls and against `cat`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "store/partition.h"
#include "support/store_bench_files.h"

namespace {

constexpr uint32_t RECORD = 64 * 1024;

const std::string& file() {
    // Records of 64 KiB fill one 50 MiB partition (and spill a little into a
    // second file, which is not read).
    static const std::string path =
        store_bench::write_recording(store_bench::temp_dir() + "/read", 50 * 16, RECORD).at(0);
    return path;
}

void BM_ReadAllRecords(benchmark::State& state) {
    std::vector<uint8_t> buffer(RECORD);
    int64_t bytes = 0;
    for (auto _ : state) {
        PartitionContext* ctx = partition_open(file().c_str(), 0);
        if (!ctx) {
            state.SkipWithError("open failed");
            break;
        }
        for (int i = 0; i < ctx->index.n_entries; ++i) {
            partition_set_position(ctx, i);
            const int n = partition_read_entry(ctx, buffer.data(), static_cast<int>(buffer.size()));
            if (n <= 0) state.SkipWithError("read failed");
            bytes += n;
        }
        partition_close(ctx);
    }
    state.SetBytesProcessed(bytes);
}

void BM_PlainReadFile(benchmark::State& state) {
    std::vector<uint8_t> buffer(RECORD);
    int64_t bytes = 0;
    for (auto _ : state) {
        int fd = ::open(file().c_str(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += n;
        ::close(fd);
    }
    state.SetBytesProcessed(bytes);
}

void BM_CatFile(benchmark::State& state) {
    const std::string command = "cat '" + file() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(store_bench::file_size(file())));
}

BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
