// A time seek into the middle of a 100-file recording. When the file header
// and the data header agree on a file's first time, the loader chooses the
// file from the header times and the entry from the index times, reading
// only the frame it delivers; the same recording with disagreeing headers
// makes it read frames while it searches. `reads` counts the records read
// per seek, the delivered frame included.
//
//   build/bench/bench_frames_load_seek --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frames/reader_state.h"
#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

namespace {

constexpr uint32_t T0 = 1600000000;
constexpr int FILES = 100;
constexpr int ENTRIES_PER_FILE = 500;  // 20 s of pictures at 25 per second

struct Recording {
    std::string dir;
    std::vector<std::string> files;
};

Recording make_recording(bool headers_agree) {
    Recording rec;
    char tmpl[] = "/tmp/zefbench.XXXXXX";
    if (!mkdtemp(tmpl)) return rec;
    rec.dir = tmpl;
    std::string base = rec.dir + "/seek_1";
    PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX,
                                                       ENTRIES_PER_FILE, IDX_64);
    if (!ctx) return rec;
    std::vector<uint8_t> record(sizeof(PicHeader) + 1024, 0x5A);
    for (int i = 0; i < FILES * ENTRIES_PER_FILE; ++i) {
        PicHeader pic{};
        pic.version = ZEF_PIC_VERSION;
        pic.cam = 1;
        pic.size = 1024;
        pic.session_time = T0 + static_cast<uint32_t>(i / 25);
        pic.milliseconds = static_cast<uint32_t>(i % 25) * 40;
        record[sizeof pic] = 0xFF;
        record[sizeof pic + 1] = 0xD8;
        std::memcpy(record.data(), &pic, sizeof pic);
        partition_write_data(ctx, record.data(), static_cast<int>(record.size()), pic.session_time, 0, 0);
    }
    partition_close_write(ctx);
    for (int k = 0; k < FILES; ++k) {
        rec.files.push_back(partition_file_name(base, k));
        if (headers_agree) continue;
        // Make the file header's first time differ from the data header's.
        FILE* f = std::fopen(rec.files.back().c_str(), "r+b");
        if (!f) continue;
        FileHeader h;
        if (std::fread(&h, sizeof h, 1, f) == 1) {
            h.first_data_time -= 1;
            std::fseek(f, 0, SEEK_SET);
            std::fwrite(&h, sizeof h, 1, f);
        }
        std::fclose(f);
    }
    return rec;
}

struct Recordings {
    Recording agree = make_recording(true);
    Recording disagree = make_recording(false);
    Recordings() { zefReader_setLogLevel(ZEF_LOG_ERROR); }
    ~Recordings() {
        for (const Recording* r : {&agree, &disagree}) {
            for (const std::string& f : r->files) std::remove(f.c_str());
            if (!r->dir.empty()) ::rmdir(r->dir.c_str());
        }
    }
};

Recordings& recordings() {
    static Recordings r;
    return r;
}

// The middle of file 50, between two pictures.
constexpr uint32_t TARGET = T0 + (50 * ENTRIES_PER_FILE + ENTRIES_PER_FILE / 2) / 25;
constexpr uint16_t TARGET_MS = 20;

void BM_OpenOnly(benchmark::State& state) {
    const Recording& rec = recordings().agree;
    std::vector<uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        FrameInfo info{};
        zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
        if (zefReader_loadZefFile(nullptr, rec.files[0].c_str(), -1, &info, 0) != 1 || info.n_files != FILES)
            state.SkipWithError("open failed");
        zefReader_closeZefFile(&info);
    }
}

void BM_OpenAndSeekToTheMiddle(benchmark::State& state) {
    const Recording& rec = state.range(0) ? recordings().agree : recordings().disagree;
    std::vector<uint8_t> buffer(64 * 1024);
    uint32_t reads = 0;
    for (auto _ : state) {
        FrameInfo info{};
        zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
        DisplaySettings settings;
        zefReader_setDisplaySettingsDefaults(&settings);
        settings.time = TARGET;
        settings.time_ms = TARGET_MS;
        if (zefReader_loadZefFile(nullptr, rec.files[0].c_str(), -1, &info, 0) != 1) state.SkipWithError("open");
        int changed = 0;
        if (zefReader_loadFrame(&info, &settings, &changed) <= 0 || !changed || info.image_time != TARGET ||
            info.image_ms != 40)
            state.SkipWithError("the seek did not reach the frame after the target");
        reads = info.state->records_read;
        zefReader_closeZefFile(&info);
    }
    state.counters["reads"] = reads;
    state.SetLabel(state.range(0) ? "headers agree: index times" : "headers differ: frame times");
}

BENCHMARK(BM_OpenOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSeekToTheMiddle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
