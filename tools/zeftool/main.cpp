// zeftool: the command line of the ZEF recordings: reading, making,
// converting and repairing them.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_table.h"
#include "usage.h"

namespace {

void print_overview(FILE* out) {
    std::fprintf(out, "usage:\n");
    for (const Subcommand* c = SUBCOMMANDS; c->name; ++c) print_synopsis(out, *c, "  ");
    std::fprintf(out,
                 "\n"
                 "  zeftool COMMAND --help   tells more of one command\n"
                 "  zeftool --version        the library's version\n");
}

int refuse_unknown(const std::string& name) {
    std::fprintf(stderr, "zeftool: unknown command \"%s\"\n\n", name.c_str());
    print_overview(stderr);
    return 2;
}

bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file size limit a write past it fails (EFBIG), which the
    // commands report, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        print_overview(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        if (name == "help" && argc >= 3) {
            // "zeftool help NAME" for a NAME there is not is a wrong use like
            // "zeftool NAME".
            const Subcommand* c = find_subcommand(argv[2]);
            if (!c) return refuse_unknown(argv[2]);
            print_help(stdout, *c);
            return 0;
        }
        print_overview(stdout);
        return 0;
    }
    if (name == "--version") name = "version";
    const Subcommand* command = find_subcommand(name);
    if (!command) return refuse_unknown(name);
    if (asks_for_help(argc - 1, argv + 1)) {
        print_help(stdout, *command);
        return 0;
    }
    return command->run(argc - 1, argv + 1);
}
