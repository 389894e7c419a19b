// File naming of a recording's partition files.
#include <cstdio>

#include "store/format.h"

std::string partition_file_name(const std::string& base, int file_no) {
    // Base names are at most 511 characters; the suffix needs at most 16 more.
    char name[600];
    if (file_no == 0)
        std::snprintf(name, sizeof name, "%s.zef", base.c_str());
    else
        std::snprintf(name, sizeof name, "%s_%03d.zef", base.c_str(), file_no);
    return name;
}
