// Building the file list of a recorder folder: 200 partitions with
// 100,000-entry indexes against the same folder with 10-entry indexes. The
// list looks at each sibling's headers only, so both should cost about the
// same. For scale, `FullOpenEverySibling` opens each sibling the way a full
// open does (its whole index loaded and sorted).
//
//   build/bench/bench_frames_file_list --benchmark_counters_tabular=true
//
// The files are written once at start-up (about 1.3 GB for the large
// folder) and removed at exit; they are read from the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frames/file_list.h"
#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

namespace {

constexpr uint32_t T0 = 1600000000;
constexpr int FILES = 200;
constexpr int RECORDS = 16;  // distinct pictures the entries point at
constexpr int PAYLOAD = 2000;

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// One partition as the writer lays it out: header, section table, data
// header, records, then an index of `entries` layout-5 entries in time order,
// each pointing at one of the records.
bool write_partition(const std::string& path, uint32_t first_time, int entries) {
    const uint32_t record_size = sizeof(PicHeader) + PAYLOAD;
    std::vector<uint8_t> records(static_cast<size_t>(RECORDS) * record_size, 0x5A);
    for (int r = 0; r < RECORDS; ++r) {
        PicHeader pic{};
        pic.version = ZEF_PIC_VERSION;
        pic.cam = 1 + r % 4;
        pic.size = PAYLOAD;
        pic.session_time = first_time;
        std::memcpy(records.data() + static_cast<size_t>(r) * record_size, &pic, sizeof pic);
    }
    // 25 pictures a second.
    const uint32_t last_time = first_time + static_cast<uint32_t>((entries - 1) / 25);
    std::vector<uint8_t> index(static_cast<size_t>(entries) * 64, 0);
    for (int i = 0; i < entries; ++i) {
        uint8_t* e = index.data() + static_cast<size_t>(i) * 64;
        put32(e, sizeof(DataHeader) + static_cast<uint32_t>(i % RECORDS) * record_size);
        put32(e + 4, record_size);
        put32(e + 8, first_time + static_cast<uint32_t>(i / 25));
        put32(e + 12, static_cast<uint32_t>(i % 4));
        put16(e + 60, static_cast<uint16_t>((i % 25) * 40));
    }

    FileHeader fh{};
    fh.magic_no = PARTITION_MAGIC_NO;
    fh.first_data_time = static_cast<int32_t>(first_time);
    fh.last_data_time = static_cast<int32_t>(last_time);
    fh.n_sections = 2;
    SectionEntry table[2];
    const int32_t data_at = sizeof fh + sizeof table;
    table[0] = {SECTION_DATA, data_at, static_cast<int32_t>(sizeof(DataHeader) + records.size())};
    table[1] = {SECTION_INDEX, data_at + table[0].size, static_cast<int32_t>(sizeof(IndexHeader) + index.size())};
    DataHeader dh{};
    dh.magic_no = DATA_MAGIC_NO;
    dh.n_entries = entries;
    dh.first_data_time = first_time;
    dh.last_data_time = last_time;
    dh.n_data_types = 16;
    IndexHeader ih{};
    ih.magic_no = INDEX_MAGIC_NO;
    ih.n_entries = entries;
    ih.entry_size = 64;
    ih.index_type = IDX_64;

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(table, sizeof table, 1, f) == 1 &&
              std::fwrite(&dh, sizeof dh, 1, f) == 1 && std::fwrite(records.data(), records.size(), 1, f) == 1 &&
              std::fwrite(&ih, sizeof ih, 1, f) == 1 && std::fwrite(index.data(), index.size(), 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

struct Folder {
    std::string dir;
    std::vector<std::string> files;

    explicit Folder(int entries) {
        char tmpl[] = "/tmp/zefbench.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        // Each partition starts 10 s after the one before ends: one run.
        uint32_t t = T0;
        for (int k = 0; k < FILES; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "/cam_%03d.zef", k + 1);
            files.push_back(dir + name);
            if (!write_partition(files.back(), t, entries)) {
                files.clear();
                return;
            }
            t += static_cast<uint32_t>((entries - 1) / 25) + 10;
        }
    }
    ~Folder() {
        for (const std::string& f : files) std::remove(f.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
};

Folder& folder(int entries) {
    static Folder small(10);
    static Folder large(100000);
    return entries == 10 ? small : large;
}

void BM_ListFolder(benchmark::State& state) {
    Folder& f = folder(static_cast<int>(state.range(0)));
    if (f.files.empty()) {
        state.SkipWithError("could not write the folder");
        return;
    }
    size_t listed = 0;
    for (auto _ : state) {
        std::vector<std::string> list = file_list_for(f.files.front());
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["files_listed"] = static_cast<double>(listed);
    if (listed != FILES) state.SkipWithError("the list does not hold every partition");
}
BENCHMARK(BM_ListFolder)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opening the first partition of the folder through the session call: the
// list, then the full open of that one file (whose index is loaded).
void BM_LoadZefFile(benchmark::State& state) {
    Folder& f = folder(static_cast<int>(state.range(0)));
    if (f.files.empty()) {
        state.SkipWithError("could not write the folder");
        return;
    }
    for (auto _ : state) {
        FrameInfo info{};
        zefReader_initFrameInfo(&info, 0, nullptr);
        int ok = zefReader_loadZefFile(nullptr, f.files.front().c_str(), -1, &info, 0);
        state.counters["files_listed"] = info.n_files;
        zefReader_closeZefFile(&info);
        if (ok != 1) state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_LoadZefFile)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FullOpenEverySibling(benchmark::State& state) {
    Folder& f = folder(static_cast<int>(state.range(0)));
    if (f.files.empty()) {
        state.SkipWithError("could not write the folder");
        return;
    }
    for (auto _ : state) {
        for (const std::string& name : f.files) {
            PartitionContext* ctx = partition_open(name.c_str(), 0);
            benchmark::DoNotOptimize(ctx);
            partition_close(ctx);
        }
    }
}
BENCHMARK(BM_FullOpenEverySibling)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    zefReader_setLogLevel(ZEF_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
