// The settings file: arbitrary bytes as "QMT/zefreader.json", loaded; the
// list saved and loaded again must be the same list, entry for entry; and
// the server look-ups a request makes must find what the list holds or
// append what it lacks, each entry a NUL-terminated host name and path.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "services/settings.h"
#include "support/fuzz_env.h"
#include "zefreader.h"

namespace {

using Entry = std::tuple<std::string, int, std::string>;

std::vector<Entry> current_list() {
    std::vector<Entry> list;
    ServerEntry* e = nullptr;
    zefReader_getSettings(&e);
    for (; e; e = e->next) {
        fuzz::require(fuzz::terminated_within(e->hostname, sizeof e->hostname), "host names are terminated");
        fuzz::require(fuzz::terminated_within(e->zeffile, sizeof e->zeffile), "paths are terminated");
        fuzz::require(e->port > 0, "ports are positive");
        list.emplace_back(e->hostname, e->port, e->zeffile);
        fuzz::require(list.size() <= 100000, "the list ends");
    }
    return list;
}

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzz::env_init("settings");
    mkdir((dir + "/QMT").c_str(), 0700);
    g_path = dir + "/QMT/zefreader.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    fuzz::require(fuzz::write_file(g_path, data, size), "the settings file can be written");
    settings_reset_for_tests();
    zefReader_loadSettings();
    const bool loaded = settings_loaded();
    const std::vector<Entry> first = current_list();

    if (loaded) {
        zefReader_saveSettings();
        settings_reset_for_tests();
        zefReader_loadSettings();
        fuzz::require(settings_loaded(), "a saved list loads");
        fuzz::require(current_list() == first, "load, save, load gives the same list");
    }

    // A request for each listed server finds it; one for a server not listed
    // appends it.
    for (const Entry& e : first) {
        ZefServerSelector sel{std::get<0>(e).c_str(), std::get<1>(e)};
        ServerEntry* found = settings_lookup_server(&sel);
        fuzz::require(found && std::get<0>(e) == found->hostname && found->port == std::get<1>(e),
                      "a listed server is found");
    }
    const size_t before = current_list().size();
    ZefServerSelector other{"\x01not listed", 65536 + 17};
    ServerEntry* added = settings_lookup_server(&other);
    fuzz::require(added && added->port == 65536 + 17 && added->zeffile[0] == 0, "an unknown server gets an entry");
    fuzz::require(current_list().size() == (before ? before + 1 : 1), "the entry is appended");
    zefReader_clearSettings();
    return 0;
}
