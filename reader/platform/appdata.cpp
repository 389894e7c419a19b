#include "platform/appdata.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// A value of the environment that is set and not empty, or null.
const char* env_value(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

std::string without_trailing_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string shared_data_folder() {
    if (const char* appdata = env_value("APPDATA")) {
        if (std::strlen(appdata) <= 259) return without_trailing_slash(appdata);
    }
    if (const char* xdg = env_value("XDG_DATA_HOME")) return without_trailing_slash(xdg);
    if (const char* home = env_value("HOME")) return without_trailing_slash(std::string(home) + "/.local/share");
    return ".";
}

bool ensure_folder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Make the parents first, as a user would expect of a fresh account.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) ensure_folder(path.substr(0, slash));
    if (mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
