// zeftool: a command line around the ZefReader library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: zeftool info FILE.zef\n"
                 "       zeftool frames FILE.zef [--limit N]\n"
                 "       zeftool extract FILE.zef OUTDIR [--camera N] [--limit N]\n"
                 "       zeftool demo [DIR]\n"
                 "       zeftool version\n");
}

// The value of "--name N" among argv[from..], or fallback.
long option(int argc, char** argv, int from, const char* name, long fallback) {
    for (int i = from; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "info" && argc >= 3) return command_info(argv[2]);
    if (cmd == "frames" && argc >= 3) return command_frames(argv[2], option(argc, argv, 3, "--limit", 0));
    if (cmd == "extract" && argc >= 4)
        return command_extract(argv[2], argv[3], static_cast<int>(option(argc, argv, 4, "--camera", 0)),
                               option(argc, argv, 4, "--limit", 0));
    if (cmd == "demo") return command_demo(argc >= 3 ? argv[2] : "zef-demo");
    if (cmd == "version") return command_version();
    usage();
    return 2;
}
