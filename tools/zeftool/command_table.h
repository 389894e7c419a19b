// The subcommands of zeftool: one entry each, in the order `zeftool --help`
// lists them. A subcommand gets its own arguments (argv[0] is its name) and
// returns the process exit code: 0 done, 1 done with errors, 2 refused.
#pragma once

struct Subcommand {
    const char* name;
    // The synopsis lines after "zeftool NAME", one per form; the rest of its
    // help follows in `help`.
    const char* synopsis;
    const char* help;
    int (*run)(int argc, char** argv);
};

// Every subcommand, ended by an entry with a null name.
extern const Subcommand SUBCOMMANDS[];
