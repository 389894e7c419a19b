// How fast the recording maker writes: MiB of recording per second, every
// picture encoded against pictures reused, on one thread and on all, side by
// side. The recording: four JPEG cameras, an MPEG-4 camera and audio, 60 s
// at 10 pictures per second into 50 MiB partitions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "synth.h"

namespace {

std::string make_folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "synthbench.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return "";
    return tmpl;
}

void make(benchmark::State& state, int reuse, int threads) {
    const std::string folder = make_folder();
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    zefsynth::Options o;
    o.base = folder + "/rec_000";
    o.cameras = 5;
    o.mpeg4 = true;
    o.audio = true;
    o.seconds = 60;
    o.fps = 10;
    o.partition_bytes = 50 << 20;
    o.reuse_pictures = reuse;
    o.threads = threads;
    o.keep_manifest = false;
    int64_t bytes = 0, records = 0;
    for (auto _ : state) {
        zefsynth::Report r;
        if (!zefsynth::write_recording(o, r)) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        bytes += r.bytes;
        records += r.records;
    }
    state.SetBytesProcessed(bytes);
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}

void BM_EveryPictureEncoded(benchmark::State& s) { make(s, 0, static_cast<int>(s.range(0))); }
void BM_PicturesReused(benchmark::State& s) { make(s, 50, static_cast<int>(s.range(0))); }

// Threads 0: one per processor.
BENCHMARK(BM_EveryPictureEncoded)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PicturesReused)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
