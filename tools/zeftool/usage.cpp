/*
 * Finds commands by walking SUBCOMMANDS up to the entry with a null name, and prints their usage.
 * Help and refusals share print_synopsis, so both show the same lines.
 */
#include "usage.h"

#include <cstring>

const Subcommand* find_subcommand(const std::string& name) {
    for (const Subcommand* c = SUBCOMMANDS; c->name; ++c)
        if (name == c->name) return c;
    return nullptr;
}

void print_synopsis(FILE* out, const Subcommand& command, const char* prefix) {
    const char* line = command.synopsis;
    // The body runs at least once, so an empty synopsis still prints the bare command name; a line
    // break at the very end adds no further line.
    do {
        const char* end = std::strchr(line, '\n');
        size_t len = end ? static_cast<size_t>(end - line) : std::strlen(line);
        std::fprintf(out, "%szeftool %s%s%.*s\n", prefix, command.name, len ? " " : "", static_cast<int>(len), line);
        line = end ? end + 1 : nullptr;
    } while (line && *line);
}

void print_help(FILE* out, const Subcommand& command) {
    std::fprintf(out, "usage:\n");
    print_synopsis(out, command, "  ");
    if (command.help && *command.help) std::fprintf(out, "\n%s", command.help);
}

int refuse_usage(const char* name, const std::string& message) {
    std::fprintf(stderr, "zeftool %s: %s\n", name, message.c_str());
    if (const Subcommand* c = find_subcommand(name)) {
        std::fprintf(stderr, "usage:\n");
        print_synopsis(stderr, *c, "  ");
    }
    return 2;
}
