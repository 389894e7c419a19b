/*
 * Gives the test process a private temporary folder and collects the library's log lines. The
 * folder is made during static initialisation, with APPDATA pointing into it, and removed at
 * normal exit unless ZEF_KEEP_TEST_FILES is set. Captures share one list and one pointer to it, so
 * only one LogCapture may be alive at a time.
 */
#include "support/test_env.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "services/log.h"
#include "zefreader.h"

namespace zef_test {
namespace {

// Null while no capture is alive; the callback then drops the line.
std::vector<LogLine>* g_lines = nullptr;

int capture_callback(int level, const char* format, va_list args) {
    char text[4096];
    // Text beyond 4095 characters is cut off.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    if (g_lines) g_lines->push_back({level, format ? format : "", text});
    return 0;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

struct TempRoot {
    std::string path;
    pid_t owner = ::getpid();  // forked children must not remove the parent's files
    TempRoot() {
        const char* base = std::getenv("ZEF_TEST_TMP");
        std::string root = (base && *base) ? base : "/tmp";
        ::mkdir(root.c_str(), 0777);
        std::string tmpl = root + "/zeftest.XXXXXX";
        // mkdtemp replaces the X characters inside the string itself, so `tmpl` holds the real
        // name afterwards.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder in " + root);
        path = tmpl;
        std::string appdata = path + "/appdata";
        ::mkdir(appdata.c_str(), 0777);
        ::setenv("APPDATA", appdata.c_str(), 1);
    }
    ~TempRoot() {
        // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be
        // removed. FTW_PHYS does not follow symbolic links, so their targets are left alone.
        if (::getpid() == owner && !std::getenv("ZEF_KEEP_TEST_FILES")) ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

TempRoot& root() {
    static TempRoot r;
    return r;
}

// Set APPDATA before any test runs, so no test writes outside its folder.
const bool g_root_made = (root(), true);

}  // namespace

const std::string& temp_dir() { return root().path; }

std::string make_temp_subdir(const std::string& name) {
    static int counter = 0;
    // The counter is shared by all names: "a" and then "b" give a.1 and b.2.
    std::string p = temp_dir() + "/" + name + "." + std::to_string(++counter);
    ::mkdir(p.c_str(), 0777);
    return p;
}

LogCapture::LogCapture() {
    static std::vector<LogLine> lines;
    lines.clear();
    g_lines = &lines;
    zefReader_setLogCallback(capture_callback);
}

LogCapture::~LogCapture() {
    g_lines = nullptr;
    log_reset_for_tests();
}

const std::vector<LogLine>& LogCapture::lines() const { return *g_lines; }

bool LogCapture::has(const std::string& text, int level) const {
    for (const LogLine& l : *g_lines)
        if (l.text == text && (level < 0 || l.level == level)) return true;
    return false;
}

// Counts lines, so a line holding the part twice counts once.
int LogCapture::count_containing(const std::string& part) const {
    int n = 0;
    for (const LogLine& l : *g_lines)
        if (l.text.find(part) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() { g_lines->clear(); }

}  // namespace zef_test
