// The settings file: the servers the playback emulation answers for, each
// mapped to the recording replayed for it.
#pragma once

#include <string>

#include "zefreader.h"

// The path of the settings file in the shared application-data folder.
std::string settings_file_path();

// The server entry a request addressed to `selector` uses (null: the list
// head, made "localhost":80 when the list is empty). Appends or replaces
// entries as the lookup rules say; never null.
ServerEntry* settings_lookup_server(const ZefServerSelector* selector);

// The entry the last open used, or null.
ServerEntry* settings_current_entry();
void settings_set_current_entry(ServerEntry* entry);

// True when the list reflects the file or was set up by a server lookup.
bool settings_loaded();

// For tests: empties the list and marks it not loaded, as at load.
void settings_reset_for_tests();
