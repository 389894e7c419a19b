/*
 * Prepares one private folder per process and offers the small file and text helpers that work
 * beside it. The first env_init sets the log callback, builds the path, creates the folder and
 * registers its removal at exit. g_dir is the only shared state, so env_dir gives an empty path
 * until env_init has run. The remaining functions keep nothing between calls.
 */
#include "support/fuzz_env.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zefreader.h"

namespace fuzz {

namespace {

// Empty means that env_init has not run: it decides whether the setup happens and keeps remove_dir
// from walking an empty path.
std::string g_dir;

// Every message is formatted, so that a format whose arguments do not match
// is caught, but nothing is written and nothing is kept.
int format_and_drop(int, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return 0;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

void remove_dir() {
    // FTW_DEPTH visits a folder after its contents, so std::remove finds it empty; FTW_PHYS
    // removes a symbolic link itself and does not follow it.
    if (!g_dir.empty()) nftw(g_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& env_init(const char* name) {
    // Later calls return the first folder and ignore their name, so the exit handler is registered
    // once.
    if (!g_dir.empty()) return g_dir;
    zefReader_setLogCallback(format_and_drop);
    zefReader_setLogLevel(ZEF_LOG_DEBUG);
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zef_fuzz_" + name + "_" + std::to_string(getpid());
    // A process with the same name and pid may have left its folder behind; its files must not mix
    // with this run's.
    remove_dir();
    mkdir(g_dir.c_str(), 0700);
    setenv("APPDATA", g_dir.c_str(), 1);
    std::atexit(remove_dir);
    return g_dir;
}

const std::string& env_dir() { return g_dir; }

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A size of 0 skips fwrite, so data may then be null. The file is closed even after a short
    // write, and a failing close also gives false.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

void remove_files(const std::string& dir, const char* suffix) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const size_t suffix_length = std::strlen(suffix);
    while (dirent* e = readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        // The length test comes first: for a name shorter than the suffix the pointer would start
        // before the name.
        if (n < suffix_length || std::strcmp(e->d_name + n - suffix_length, suffix) != 0) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    }
    closedir(d);
}

void require(bool ok, const char* rule) {
    if (ok) return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
    std::abort();
}

bool terminated_within(const char* p, size_t capacity) { return p && std::memchr(p, 0, capacity) != nullptr; }

std::string c_text(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const auto* p = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(p, 0, size);
    return std::string(p, nul ? static_cast<const char*>(nul) - p : size);
}

}  // namespace fuzz
