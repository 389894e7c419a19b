// The commands of zeftool. Each returns the process exit code.
#pragma once

#include <string>

int command_info(const std::string& path);
int command_frames(const std::string& path, long limit);
int command_extract(const std::string& path, const std::string& out_dir, int camera, long limit);
int command_version();
// Writes a synthetic recording below `dir` and reads it back.
int command_demo(const std::string& dir);

namespace zefsynth {
struct Report;
}
// What the recording maker wrote: files, cameras, audio, texts, speed.
void print_synth_report(const zefsynth::Report& report, double seconds_taken);

// The subcommands' entries: each reads its own arguments (argv[0] is its
// name) and returns the exit code.
int run_info(int argc, char** argv);
int run_frames(int argc, char** argv);
int run_extract(int argc, char** argv);
int run_demo(int argc, char** argv);
int run_synth(int argc, char** argv);
int run_version(int argc, char** argv);
