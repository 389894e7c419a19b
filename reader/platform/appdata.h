// The shared application-data folder and the folders below it.
#pragma once

#include <string>

// The folder shared by every program of the machine that uses the library:
// $APPDATA when set, not empty and at most 259 characters, else
// $XDG_DATA_HOME when set and not empty, else $HOME/.local/share
// (or "." when even HOME is unset). Never ends with '/'.
std::string shared_data_folder();

// Creates `path` and its parents as folders with the default permissions when it does not
// exist yet. True when it exists afterwards.
bool ensure_folder(const std::string& path);
