// zeftool repair, and the note `zeftool info` gives about files it could
// recover.
#pragma once

#include <string>

int run_repair(int argc, char** argv);

// When the data section of `path` holds whole records that its index does
// not describe, says so (on `out`) and suggests zeftool repair.
void suggest_repair(const std::string& path, bool opened);
