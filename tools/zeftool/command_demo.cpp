// zeftool demo: makes a short recording with the recording maker (three
// cameras, one of them MPEG-4, and audio, over several partition files),
// then reads it back the way any client would.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "args.h"
#include "commands.h"
#include "synth.h"
#include "usage.h"

int command_demo(const std::string& dir) {
    mkdir(dir.c_str(), 0777);
    zefsynth::Options o;
    // A numbered base name: the library finds a recording's continuation
    // files through the last number in the name it is given.
    o.base = dir + "/scene_000";
    o.cameras = 3;
    o.seconds = 6;
    o.fps = 10;
    o.audio = true;
    o.mpeg4 = true;
    o.partition_bytes = 1 << 20;
    std::printf("== zeftool synth %s --cameras 3 --seconds 6 --audio --mpeg4 --partition-mib 1\n", o.base.c_str());
    zefsynth::Report report;
    const auto started = std::chrono::steady_clock::now();
    if (!zefsynth::write_recording(o, report)) {
        std::fprintf(stderr, "zeftool: writing the demonstration recording failed: %s\n", report.error.c_str());
        return 1;
    }
    print_synth_report(report, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const std::string first = report.files.front().path;
    std::printf("\n== zeftool info %s\n", first.c_str());
    if (int rc = command_info(first)) return rc;
    std::printf("\n== zeftool frames %s --limit 12\n", first.c_str());
    if (int rc = command_frames(first, 12)) return rc;
    std::printf("\n== zeftool extract %s %s/pictures\n", first.c_str(), dir.c_str());
    return command_extract(first, dir + "/pictures", 0, 0);
}

int run_demo(int argc, char** argv) {
    Args args(argc, argv, {}, {});
    if (!args.error().empty()) return refuse_usage("demo", args.error());
    if (args.positional().size() > 1) return refuse_usage("demo", "takes at most one DIR");
    return command_demo(args.positional().empty() ? "zef-demo" : args.positional()[0]);
}
