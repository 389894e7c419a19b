// zeftool synth: makes a synthetic recording with the recording maker and
// says what it wrote.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "args.h"
#include "commands.h"
#include "synth.h"
#include "usage.h"

namespace {

// A decimal number option within [min, max]; records a refusal in `error`.
double decimal(const Args& args, const std::string& name, double fallback, double min, double max,
               std::string& error) {
    if (!args.has(name)) return fallback;
    const std::string text = args.value(name);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !(v >= min && v <= max)) {
        if (error.empty()) error = name + " takes a number from " + std::to_string(min).substr(0, 6) + " to " +
                                   std::to_string(max).substr(0, 6) + ", not \"" + text + "\"";
        return fallback;
    }
    return v;
}

std::string utc_text(int64_t ms) {
    time_t seconds = static_cast<time_t>(ms / 1000);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

}  // namespace

void print_synth_report(const zefsynth::Report& r, double seconds_taken) {
    std::printf("files in the run: %zu\n", r.files.size());
    for (const zefsynth::FileReport& f : r.files)
        std::printf("  %s  %lld bytes, %lld records\n", f.path.c_str(), static_cast<long long>(f.bytes),
                    static_cast<long long>(f.records));
    std::printf("from %s to %s\n", utc_text(r.start_ms).c_str(), utc_text(r.end_ms).c_str());
    std::printf("cameras: %zu\n", r.cameras.size());
    for (const zefsynth::CameraReport& c : r.cameras) {
        std::printf("  %2d  %-12s %-5s %4dx%-4d %5.2f fps  %lld pictures", c.cam, c.title.c_str(), c.codec.c_str(),
                    c.width, c.height, c.fps, static_cast<long long>(c.pictures));
        if (c.codec == "mpeg4") std::printf(", %lld key", static_cast<long long>(c.key_pictures));
        else std::printf(", %s %s", c.vid_format == 1 ? "4:2:0" : "4:2:2", c.bare_scans ? "bare scans" : "JPEG files");
        if (c.bitmaps) std::printf(", %lld bitmaps", static_cast<long long>(c.bitmaps));
        std::printf("\n");
    }
    if (r.audio.present)
        std::printf("audio: channel %d, IMA ADPCM, %d Hz, %lld blocks of %d bytes, %lld samples\n", r.audio.channel,
                    r.audio.sample_rate, static_cast<long long>(r.audio.blocks), r.audio.block_align,
                    static_cast<long long>(r.audio.samples));
    std::printf("texts: %lld alarm, %lld status\n", static_cast<long long>(r.alarm_texts),
                static_cast<long long>(r.status_texts));
    const double mib = static_cast<double>(r.bytes) / (1 << 20);
    std::printf("%lld records, %.2f MiB in %.2f s (%.1f MiB/s)\n", static_cast<long long>(r.records), mib,
                seconds_taken, seconds_taken > 0 ? mib / seconds_taken : 0.0);
}

int run_synth(int argc, char** argv) {
    Args args(argc, argv,
              {"--cameras", "--seconds", "--fps", "--audio-rate", "--partition-mib", "--seed", "--reuse", "--threads"},
              {"--audio", "--mpeg4"});
    zefsynth::Options o;
    o.cameras = static_cast<int>(args.number("--cameras", o.cameras, 1, 32));
    o.audio_rate = static_cast<int>(args.number("--audio-rate", o.audio_rate, 8000, 48000));
    o.seed = static_cast<uint64_t>(args.number("--seed", 1, 0, 1L << 62));
    o.reuse_pictures = static_cast<int>(args.number("--reuse", 0, 0, 100000));
    o.threads = static_cast<int>(args.number("--threads", 0, 0, 256));
    std::string error = args.error();
    o.seconds = decimal(args, "--seconds", o.seconds, 0.001, 86400, error);
    o.fps = decimal(args, "--fps", o.fps, 0.1, 60, error);
    const double mib = decimal(args, "--partition-mib", 1, 0.0625, 50, error);
    o.partition_bytes = static_cast<int64_t>(mib * (1 << 20));
    o.audio = args.has("--audio");
    o.mpeg4 = args.has("--mpeg4");
    if (!error.empty()) return refuse_usage("synth", error);
    if (args.positional().size() != 1) return refuse_usage("synth", "takes one OUT_BASE");
    o.base = args.positional()[0];

    zefsynth::Report report;
    const auto started = std::chrono::steady_clock::now();
    const bool ok = zefsynth::write_recording(o, report);
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!ok) {
        std::fprintf(stderr, "zeftool synth: %s\n", report.error.c_str());
        return 1;
    }
    print_synth_report(report, taken);
    return 0;
}
