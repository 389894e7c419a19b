// The conversion engine side by side with FFmpeg's own program, in one run:
//  - speed: a 1 GiB recording of one JPEG camera copied into MP4 by the
//    engine, against `ffmpeg -c copy` of the same pictures from an MJPEG AVI
//    into MP4 (goal at most 1.0x, no worse than 1.2x);
//  - the log callback: a conversion with the engine's FFmpeg log callback
//    against the same with one that does nothing (at most 1.05x);
//  - memory: the peak resident size of a process that converts a recording
//    of 256 MiB and one of 1 GiB (flat: the engine holds no more for more).
// The recordings are made once into the build folder (see recordings.h).
// The last lines printed are the ratios of the rows above them.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine_driver.h"
#include "recordings.h"

namespace {

using engine_bench::Conversion;

constexpr int kSpeedMib = 1024;
constexpr int kLogMib = 256;

// The fastest iteration of each row, in seconds, for the ratios at the end.
std::map<std::string, double> g_best;

void Keep(const std::string& row, double seconds) {
    auto it = g_best.find(row);
    if (it == g_best.end() || seconds < it->second) g_best[row] = seconds;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times a whole command: its seconds, or -1 when it failed.
template <typename Command>
double WallSeconds(Command command) {
    Clock::time_point start = Clock::now();
    return command() ? SecondsSince(start) : -1;
}

// Runs `body` once per iteration, with its output removed before and the
// written pages flushed, so one row's writing does not slow the next. The
// body returns the seconds its row measures, or -1 when it failed.
template <typename Body>
void Timed(benchmark::State& state, const std::string& row, const std::string& output, int64_t bytes, Body body) {
    for (auto _ : state) {
        std::filesystem::remove(output);
        ::sync();
        double seconds = body();
        if (seconds < 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
        state.SetIterationTime(seconds);
        if (!row.empty()) Keep(row, seconds);
    }
    state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
    state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}

// The engine's conversion, from the start command to EVT_REMUX_DONE (what
// `ffmpeg -c copy` does), or with `withScan` its whole run from the open
// command: the window's scan reads the recording once before that.
void BM_EngineZefToMp4(benchmark::State& state, bool withScan) {
    const std::string input = engine_bench::PicturesRecording(kSpeedMib);
    if (input.empty()) return state.SkipWithError("cannot make the recording");
    Conversion c{input, engine_bench::OutputPath("engine.mp4"), "mp4", ""};
    Timed(state, withScan ? "engine with scan" : "engine", c.output, engine_bench::RecordingBytes(input), [&] {
        engine_bench::ConversionResult r = engine_bench::RunConversion(c);
        if (!r.done) return -1.0;
        return withScan ? r.scanSeconds + r.convertSeconds : r.convertSeconds;
    });
}

void BM_FfmpegAviToMp4(benchmark::State& state) {
    const std::string avi = engine_bench::PicturesAvi(kSpeedMib);
    if (avi.empty()) return state.SkipWithError("cannot make the AVI");
    const std::string output = engine_bench::OutputPath("ffmpeg.mp4");
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + avi + "' -c copy '" + output + "'";
    Timed(state, "ffmpeg", output, engine_bench::RecordingBytes(avi),
          [&] { return WallSeconds([&] { return std::system(command.c_str()) == 0; }); });
}

void BM_LogCallback(benchmark::State& state, bool installed) {
    const std::string input = engine_bench::MixedRecording(kLogMib);
    if (input.empty()) return state.SkipWithError("cannot make the recording");
    Conversion c{input, engine_bench::OutputPath("log.avi"), "avi", "pcm"};
    c.logCallback = installed;
    long logEvents = 0;
    Timed(state, installed ? "log on" : "log off", c.output, engine_bench::RecordingBytes(input), [&] {
        engine_bench::ConversionResult r = engine_bench::RunConversion(c);
        logEvents = r.logEvents;
        return r.done ? r.scanSeconds + r.convertSeconds : -1.0;
    });
    state.counters["log_events"] = static_cast<double>(logEvents);
}

// The peak resident size of this process, in KiB, from the kernel's high
// water mark. (wait4's figure for a child is no use: a child spawned without
// copying this process's memory inherits its high water mark.)
long PeakKib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// A child process, this program started afresh, converts and prints its
// peak resident size.
void BM_PeakRss(benchmark::State& state, bool mixed, int mib) {
    const std::string input = mixed ? engine_bench::MixedRecording(mib) : engine_bench::PicturesRecording(mib);
    if (input.empty()) return state.SkipWithError("cannot make the recording");
    const std::string format = mixed ? "avi" : "mp4";
    const std::string output = engine_bench::OutputPath("rss." + format);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --child-convert '" + input + "' '" + output + "' " + format;
    long peakKib = -1;
    Timed(state, "", output, engine_bench::RecordingBytes(input), [&] {
        return WallSeconds([&] {
            FILE* child = ::popen(command.c_str(), "r");
            if (!child) return false;
            if (std::fscanf(child, "peak_kib %ld", &peakKib) != 1) peakKib = -1;
            return ::pclose(child) == 0 && peakKib > 0;
        });
    });
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKib) / 1024;
    Keep(std::string(mixed ? "rss mixed " : "rss pictures ") + std::to_string(mib), static_cast<double>(peakKib));
}

// Each row runs its conversion once a repetition; the recordings are large.
void Rows(benchmark::internal::Benchmark* b, int repetitions) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(repetitions);
}

BENCHMARK_CAPTURE(BM_EngineZefToMp4, conversion, false)->Apply([](auto* b) { Rows(b, 3); });
BENCHMARK(BM_FfmpegAviToMp4)->Apply([](auto* b) { Rows(b, 3); });
BENCHMARK_CAPTURE(BM_EngineZefToMp4, open_scan_and_conversion, true)->Apply([](auto* b) { Rows(b, 3); });
BENCHMARK_CAPTURE(BM_LogCallback, with_callback, true)->Apply([](auto* b) { Rows(b, 3); });
BENCHMARK_CAPTURE(BM_LogCallback, without_callback, false)->Apply([](auto* b) { Rows(b, 3); });
BENCHMARK_CAPTURE(BM_PeakRss, mixed_to_avi_256MiB, true, 256)->Apply([](auto* b) { Rows(b, 1); });
BENCHMARK_CAPTURE(BM_PeakRss, mixed_to_avi_1GiB, true, 1024)->Apply([](auto* b) { Rows(b, 1); });
BENCHMARK_CAPTURE(BM_PeakRss, pictures_to_mp4_256MiB, false, 256)->Apply([](auto* b) { Rows(b, 1); });
BENCHMARK_CAPTURE(BM_PeakRss, pictures_to_mp4_1GiB, false, 1024)->Apply([](auto* b) { Rows(b, 1); });

void Ratio(const char* what, const std::string& a, const std::string& b, const char* target) {
    if (!g_best.count(a) || !g_best.count(b) || g_best[b] <= 0) return;
    std::printf("%-44s %.3fx  (%s)\n", what, g_best[a] / g_best[b], target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child-convert") {
        wxInitializer wx;
        if (!wx.IsOk()) return 2;
        Conversion c{argv[2], argv[3], argv[4], "pcm"};
        bool done = engine_bench::RunConversion(c).done;
        std::printf("peak_kib %ld\n", PeakKib());
        return done ? 0 : 1;
    }
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nbest of each row:\n");
    Ratio("engine ZEF->MP4 / ffmpeg AVI->MP4, 1 GiB", "engine", "ffmpeg", "goal <= 1.0x, at worst 1.2x");
    Ratio("engine open+scan+conversion / ffmpeg, 1 GiB", "engine with scan", "ffmpeg", "the scan reads it once more");
    Ratio("with / without the log callback, 256 MiB", "log on", "log off", "at most 1.05x");
    Ratio("peak RSS mixed->AVI, 1 GiB / 256 MiB", "rss mixed 1024", "rss mixed 256", "flat: about 1.0x");
    Ratio("peak RSS pictures->MP4, 1 GiB / 256 MiB", "rss pictures 1024", "rss pictures 256", "flat: about 1.0x");
    return 0;
}
