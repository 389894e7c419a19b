// The resume table shared by every process of the machine that uses the
// library: per (servername_hash, id), the last frame position sent.
#pragma once

#include <cstdint>

#include "zefreader.h"

// Records (or replaces) the client's entry with the current time and the
// calling process id; returns the number of entries afterwards, 0 on failure.
int resume_table_record(int32_t servername_hash, uint32_t id, int32_t position, int32_t file_index);

// When an entry matches s's (servername_hash, id), copies its position into
// s->seek_position and its file_index into s->file_index; true when found.
bool resume_table_lookup(DisplaySettings* s);
