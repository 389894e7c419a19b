// Help and usage texts of the subcommands.
#pragma once

#include <cstdio>
#include <string>

#include "command_table.h"

const Subcommand* find_subcommand(const std::string& name);

// "PREFIXzeftool NAME SYNOPSIS" for each line of the synopsis.
void print_synopsis(FILE* out, const Subcommand& command, const char* prefix);
void print_help(FILE* out, const Subcommand& command);

// A wrong use of a subcommand: "zeftool NAME: MESSAGE", then its synopsis,
// on standard error. Returns 2, the exit code of a refused command.
int refuse_usage(const char* name, const std::string& message);
