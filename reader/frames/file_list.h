// The list of files that continue a recording: the run of sibling partitions
// of the opened file that follow one another in time.
#pragma once

#include <string>
#include <vector>

#include "zefreader.h"

// True when info's list holds `path` (exact comparison) and is short enough
// to be searched; such a list is kept, so stepping through a recording never
// rescans its folder.
bool file_list_holds(const FrameInfo* info, const char* path);

// The run of files `path` belongs to, `path` first. Scans its folder and
// looks at each sibling's headers (never at its index entries).
std::vector<std::string> file_list_for(const std::string& path);

// Replaces info's list (freeing the old one) by `names`.
void file_list_store(FrameInfo* info, const std::vector<std::string>& names);
