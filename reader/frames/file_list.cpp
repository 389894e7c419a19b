// The file list of a session. A recorder splits a long recording into
// partitions named from one base and a sequence number ("cam_005.zef",
// "cam_006.zef", ...). The list is the opened file and the siblings that
// continue it: sorted by their first times, taken while each starts within
// 119 seconds of the end of the one before.
#include "frames/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frames/partition_probe.h"
#include "frames/session.h"
#include "services/log.h"

namespace {

// A list longer than this is never searched for the path: it is rebuilt.
constexpr int LIST_SEARCH_LIMIT = 1024;
// The largest gap between two files of one run, seconds.
constexpr int32_t RUN_GAP_SECONDS = 119;

struct Candidate {
    std::string path;
    int32_t first_time;   // -1 when unknown (the file does not open or has no entries)
    int32_t last_time;
    uint64_t sequence;    // the number after the prefix, for placing unknown files
};

bool usable(const Candidate& c) { return c.first_time != -1 || c.last_time != -1; }

// The prefix of a numbered name: everything before the last run of digits
// of the file name. Digits in folder names do not count; a file name without
// digits has no prefix.
bool numbered_prefix(const std::string& path, std::string* prefix) {
    size_t name_start = path.rfind('/');
    name_start = name_start == std::string::npos ? 0 : name_start + 1;
    size_t end = path.size();
    while (end > name_start && !std::isdigit(static_cast<unsigned char>(path[end - 1]))) --end;
    if (end == name_start) return false;
    size_t start = end;
    while (start > name_start && std::isdigit(static_cast<unsigned char>(path[start - 1]))) --start;
    *prefix = path.substr(0, start);
    return true;
}

// Names are compared from their first separator on, so that whatever stands
// before it does not take part; a name without one is compared whole.
const char* from_first_separator(const std::string& s) {
    size_t p = s.find('/');
    return s.c_str() + (p == std::string::npos ? 0 : p);
}

bool begins_with_prefix(const std::string& name, const std::string& prefix) {
    const char* n = from_first_separator(name);
    const char* p = from_first_separator(prefix);
    return std::strncmp(n, p, std::strlen(p)) == 0;
}

uint64_t sequence_after(const std::string& name, size_t prefix_length) {
    uint64_t n = 0;
    for (size_t i = prefix_length; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(name[i] - '0'), UINT64_MAX / 20);
    return n;
}

// Regular files of the folder whose full names begin with the prefix. Hidden
// entries (a name beginning with '.') and anything that is not a regular file
// (folders, pipes, devices) are left out: a pipe would block the open.
std::vector<Candidate> scan_folder(const std::string& path, const std::string& prefix) {
    std::vector<Candidate> found;
    size_t sep = path.rfind('/');
    std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep);
    std::string scan = sep == std::string::npos ? "." : (folder.empty() ? "/" : folder);
    DIR* dir = opendir(scan.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string full = sep == std::string::npos ? std::string(entry->d_name) : folder + "/" + entry->d_name;
        if (full.size() > static_cast<size_t>(SESSION_PATH_MAX)) continue;
        if (!begins_with_prefix(full, prefix)) continue;
        struct stat st;
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({full, -1, -1, sequence_after(full, prefix.size())});
    }
    closedir(dir);
    return found;
}

void note_times(Candidate* c) {
    PartitionProbe probe = partition_probe(c->path.c_str());
    // A sibling that cannot be read (damaged, not a ZEF file, or a read that
    // failed) keeps no time: the run may then end before it. Said in the log,
    // as the store says why a file does not open.
    if (!probe.opens) log_message(LOG_DEBUG, "File list: %s does not open, its times are unknown\n", c->path.c_str());
    if (probe.opens && probe.n_entries > 0) {
        c->first_time = static_cast<int32_t>(probe.first_time);
        c->last_time = static_cast<int32_t>(probe.last_time);
    }
}

// Files are ordered by their first times. A file whose times are unknown has
// no place in time, so it keeps its place in the numbering: it goes directly
// after the file numbered before it. That way a damaged partition inside a
// run stays inside it instead of moving to the front.
void sort_candidates(std::vector<Candidate>* list) {
    std::stable_sort(list->begin(), list->end(), [](const Candidate& a, const Candidate& b) {
        if (a.sequence != b.sequence) return a.sequence < b.sequence;
        return a.path < b.path;
    });
    std::vector<int64_t> key(list->size());
    int64_t last_known = -1;
    for (size_t i = 0; i < list->size(); ++i) {
        if (usable((*list)[i])) last_known = (*list)[i].first_time;
        key[i] = last_known;
    }
    std::vector<size_t> order(list->size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Among equal keys the numbering order stands, so an unknown file follows
    // the file it was numbered after.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<Candidate> sorted;
    sorted.reserve(list->size());
    for (size_t i : order) sorted.push_back(std::move((*list)[i]));
    *list = std::move(sorted);
}

// The names from the opened file to the end of its run. Files of unknown
// times do not end a run; the gap is measured from the last file whose
// times are known, also when the opened file itself is one of unknown
// times (then from the known file before it). With no known file before, the
// next known file has nothing to be measured against and continues the run.
std::vector<std::string> run_from(const std::vector<Candidate>& sorted, const std::string& path) {
    size_t start = 0;
    while (start < sorted.size() && sorted[start].path != path) ++start;
    if (start == sorted.size()) return {path};
    int32_t last = 0;  // 0: no known end yet
    for (size_t i = start + 1; i-- > 0;) {
        if (sorted[i].last_time > 0) {
            last = sorted[i].last_time;
            break;
        }
    }
    size_t end = start;
    for (size_t i = start + 1; i < sorted.size(); ++i) {
        int32_t first = sorted[i].first_time;
        if (first > 0) {
            if (last > 0 && static_cast<int64_t>(last) + RUN_GAP_SECONDS < first) break;
            end = i;
        }
        if (sorted[i].last_time > 0) last = sorted[i].last_time;
    }
    std::vector<std::string> names;
    for (size_t i = start; i <= end; ++i) names.push_back(sorted[i].path);
    return names;
}

}  // namespace

bool file_list_holds(const FrameInfo* info, const char* path) {
    if (!info->files || info->n_files > LIST_SEARCH_LIMIT) return false;
    for (int i = 0; i < info->n_files; ++i)
        if (info->files[i] && std::strcmp(info->files[i], path) == 0) return true;
    return false;
}

std::vector<std::string> file_list_for(const std::string& path) {
    std::string prefix;
    if (!numbered_prefix(path, &prefix)) return {path};
    std::vector<Candidate> candidates = scan_folder(path, prefix);
    if (candidates.size() < 2) return {path};
    for (Candidate& c : candidates) note_times(&c);
    sort_candidates(&candidates);
    return run_from(candidates, path);
}

void file_list_store(FrameInfo* info, const std::vector<std::string>& names) {
    session_free_file_list(info);
    char** files = static_cast<char**>(std::calloc(names.size(), sizeof(char*)));
    if (!files) return;
    int n = 0;
    for (const std::string& name : names) {
        char* copy = static_cast<char*>(std::malloc(name.size() + 1));
        if (!copy) break;
        std::memcpy(copy, name.c_str(), name.size() + 1);
        files[n++] = copy;
    }
    info->files = files;
    info->n_files = n;
}

