// zeftool repair: gets back the records of a file whose writer was killed
// (its index was never written) or whose index or records were damaged, into
// a new file, or, with --in-place, into a new file renamed over the original.
#include "command_repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "usage.h"
#include "zefreader.h"

namespace {

// The library's messages of a repair: the reasons it failed, or notes on
// what it left out.
std::vector<std::string>& reasons() {
    // Static because the log callback is a plain function with no context argument, so this list
    // is how it hands its lines to repair(). Nothing empties it: lines add up for the life of the
    // process.
    static std::vector<std::string> lines;
    return lines;
}

int keep_repair_messages(int, const char* format, va_list args) {
    // The prefix is looked for in the format string, before any arguments are filled in. It is 8
    // characters long and has no conversions, so format + 8 still matches args. Messages without
    // it are dropped.
    if (!format || std::strncmp(format, "REPAIR: ", 8) != 0) return 0;
    char text[1024];
    // A message longer than 1023 characters is cut there, and vsnprintf still ends it with a null.
    // Newlines at the end are then stripped, since the printing code adds its own.
    std::vsnprintf(text, sizeof text, format + 8, args);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    reasons().push_back(line);
    return 0;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    // "rec.zef" gives ".", "/rec.zef" gives "/" and "/a/rec.zef" gives "/a"; without the middle
    // case a file in the root would get an empty folder name.
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string in_folder(const std::string& path, const std::string& name) {
    // A bare name stays bare instead of becoming "./name", so messages show it as the user typed
    // it. The root is handled apart to avoid "//name".
    if (path.find('/') == std::string::npos) return name;
    const std::string folder = folder_of(path);
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// "repaired-NAME" beside the file: a name that does not continue the file's
// run (the run is the files that begin like it), so a reader of the run sees
// the repaired copy only once it is put in place (--in-place).
std::string default_output(const std::string& path) { return in_folder(path, "repaired-" + name_of(path)); }

// A hidden name beside the file for the new file of --in-place: a reader
// listing the folder meanwhile passes over it.
std::string temporary_beside(const std::string& path) {
    // For /a/rec.zef and process 42 the first try is /a/.rec.zef.repair-42-0, and the last number
    // rises while the name is taken. It has to be in the same folder because rename() cannot cross
    // file systems. lstat also counts a dangling symbolic link as taken.
    for (int n = 0;; ++n) {
        std::string name = in_folder(path, "." + name_of(path) + ".repair-" + std::to_string(getpid()) + "-" +
                                               std::to_string(n));
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

bool sync_folder(const std::string& path) {
    // Syncing the folder, not the file, is what makes a rename in it last through a power loss.
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

std::string offset_text(int64_t offset) { return offset < 0 ? "none" : "at offset " + std::to_string(offset); }

void print_report(const std::string& path, const ZefRepairReport& r) {
    int recovered = r.pictures + r.texts + r.audio + r.layouts;
    std::printf("examined:          %s\n", path.c_str());
    // A negative count marks an index that could not be read, which differs from 0, an index that
    // was read and claims nothing.
    if (r.index_entries < 0)
        std::printf("index:             unreadable\n");
    else
        std::printf("index:             claims %d entries\n", r.index_entries);
    std::printf("records recovered: %d (%d pictures, %d texts, %d audio, %d layouts)\n", recovered, r.pictures,
                r.texts, r.audio, r.layouts);
    if (r.left_out > 0)
        std::printf("records left out:  %d (whole, but index layout %d has no entry for them)\n", r.left_out,
                    r.index_type);
    std::printf("bytes not placed:  %lld\n", static_cast<long long>(r.bytes_not_placed));
    std::printf("first damage:      %s\n", offset_text(r.first_damage).c_str());
    if (r.cut_short)
        std::printf("cut short:         the record at offset %lld, left out\n", static_cast<long long>(r.cut_offset));
    else
        std::printf("cut short:         none\n");
    std::printf("index layout:      %d\n", r.index_type);
}

int repair(const std::string& path, const std::string& output, bool in_place) {
    // The callback has to be in place before the repair call, or the reasons printed on failure
    // and the notes printed on success would be missing.
    zefReader_setLogCallback(keep_repair_messages);
    const std::string target = in_place ? temporary_beside(path) : output;
    ZefRepairReport report;
    int n = zefReader_repairPartition(path.c_str(), target.c_str(), &report);
    if (n < 0) {
        std::fprintf(stderr, "zeftool repair: cannot repair %s\n", path.c_str());
        for (const std::string& line : reasons()) std::fprintf(stderr, "  %s\n", line.c_str());
        return 1;
    }
    print_report(path, report);
    for (const std::string& line : reasons()) std::printf("note:              %s\n", line.c_str());
    // Losses turn the exit status to 1 even when a repaired file was written, so a script can tell
    // a full recovery from a partial one. Records left out for want of an index entry are printed
    // but do not count here.
    const bool losses = report.bytes_not_placed > 0 || report.cut_short;
    // Zero means nothing was written, so this has to return before the --in-place step, which
    // would otherwise try to rename a new file over the original.
    if (n == 0) {
        std::printf("written:           nothing (%s)\n",
                    report.pictures + report.texts + report.audio + report.layouts > 0
                        ? "its index already describes every record"
                        : "no record to recover");
        return losses ? 1 : 0;
    }
    if (in_place) {
        struct stat st;
        // The original's permission bits are copied to the new file first and the rename comes
        // last, so a failed stat or chmod leaves the original untouched. The rename swaps the name
        // in one step: a reader opening the path finds either the old file or the new one.
        bool ok = stat(path.c_str(), &st) == 0 && chmod(target.c_str(), st.st_mode & 07777) == 0 &&
                  rename(target.c_str(), path.c_str()) == 0;
        if (!ok) {
            std::fprintf(stderr, "zeftool repair: cannot put the repaired file in place of %s: %s\n", path.c_str(),
                         std::strerror(errno));
            // Removed only after the message is printed, because remove() may change the errno the
            // message reports.
            std::remove(target.c_str());
            return 1;
        }
        sync_folder(path);
        std::printf("written:           %s (replaced)\n", path.c_str());
    } else {
        std::printf("written:           %s\n", target.c_str());
    }
    return losses ? 1 : 0;
}

}  // namespace

void suggest_repair(const std::string& path, bool opened) {
    ZefRepairReport r;
    // A null output path asks for the report alone. Zero or a negative result means there is
    // nothing to offer, so the caller's own output stands without a hint.
    if (zefReader_repairPartition(path.c_str(), nullptr, &r) <= 0) return;
    int records = r.pictures + r.texts + r.audio + r.layouts;
    // A file that opened but has an empty index is reported on stdout as a finding; the other
    // message goes to stderr as an error.
    if (opened && r.index_entries == 0)
        std::printf("unfinished: %s holds %d whole records but its index claims none (was its writer stopped?);\n"
                    "            zeftool repair %s gets them back\n",
                    path.c_str(), records, path.c_str());
    else
        std::fprintf(stderr, "zeftool: %s does not open, but its data section holds %d whole records;\n"
                             "         zeftool repair %s gets them back\n",
                     path.c_str(), records, path.c_str());
}

int run_repair(int argc, char** argv) {
    Args args(argc, argv, {"--output"}, {"--in-place"});
    if (!args.error().empty()) return refuse_usage("repair", args.error());
    if (args.positional().size() != 1) return refuse_usage("repair", "takes one FILE");
    const bool in_place = args.has("--in-place");
    if (in_place && args.has("--output")) return refuse_usage("repair", "--output and --in-place exclude each other");
    const std::string path = args.positional()[0];
    const std::string output = args.value("--output", default_output(path));
    struct stat st;
    // lstat makes a symbolic link count as existing even when its target is gone. With --in-place
    // the output name is not used, so an existing "repaired-" copy does not stand in the way.
    if (!in_place && lstat(output.c_str(), &st) == 0)
        return refuse_usage("repair", output + " exists; give the repaired copy another name with --output");
    return repair(path, output, in_place);
}
