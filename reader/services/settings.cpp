// The settings file "QMT/zefreader.json": a list of servers, each a host name
// and port mapped to the recording replayed for it.
#include "services/settings.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/appdata.h"
#include "services/log.h"

namespace {

constexpr int SETTINGS_VERSION = 4;
constexpr size_t SETTINGS_MAX_BYTES = 10240;
constexpr int DEFAULT_PORT = 80;
constexpr int VERSION_UNKNOWN = -1;  // reported when "version" is missing or the text does not parse

struct SettingsState {
    ServerEntry* head = nullptr;
    ServerEntry* current = nullptr;
    bool loaded = false;
};

SettingsState g_settings;

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

void free_list(ServerEntry* e) {
    while (e) {
        ServerEntry* next = e->next;
        std::free(e);
        e = next;
    }
}

void clear_list() {
    free_list(g_settings.head);
    g_settings.head = nullptr;
    g_settings.current = nullptr;
}

int normal_port(int port) { return port > 0 ? port : DEFAULT_PORT; }

ServerEntry* new_entry(const char* hostname, int port, const char* zeffile) {
    auto* e = static_cast<ServerEntry*>(std::calloc(1, sizeof(ServerEntry)));
    if (!e) return nullptr;
    std::snprintf(e->hostname, sizeof e->hostname, "%s", hostname ? hostname : "localhost");
    e->port = normal_port(port);
    std::snprintf(e->zeffile, sizeof e->zeffile, "%s", zeffile ? zeffile : "");
    return e;
}

void append(ServerEntry* e) {
    ServerEntry** at = &g_settings.head;
    while (*at) at = &(*at)->next;
    *at = e;
}

// Each server is taken by its own rules, member by member: a member that is
// missing, null or of another type takes its default (the last two with a
// warning), so one odd entry costs that value, not the file.

// A text member. A host name too long for its field is cut; a recording
// path too long for it is not used (a cut path could name another file).
void read_text(const cJSON* server, int number, const char* key, const char* fallback, bool cut, char (&out)[260]) {
    const cJSON* item = cJSON_IsObject(server) ? cJSON_GetObjectItemCaseSensitive(server, key) : nullptr;
    const char* value = fallback;
    if (item && !cJSON_IsNull(item)) {
        if (cJSON_IsString(item) && item->valuestring) {
            value = item->valuestring;
        } else {
            log_message(LOG_WARNING, "Settings: server %d: \"%s\" is not a text, using \"%s\"", number, key, fallback);
        }
    }
    if (std::strlen(value) >= sizeof out) {
        log_message(LOG_WARNING, "Settings: server %d: \"%s\" is longer than %zu characters%s", number, key,
                    sizeof out - 1, cut ? ", cut" : ", not used");
        if (!cut) value = fallback;
    }
    std::snprintf(out, sizeof out, "%s", value);
}

int read_port(const cJSON* server, int number) {
    const cJSON* item = cJSON_IsObject(server) ? cJSON_GetObjectItemCaseSensitive(server, "port") : nullptr;
    if (!item || cJSON_IsNull(item)) return DEFAULT_PORT;
    if (!cJSON_IsNumber(item)) {
        log_message(LOG_WARNING, "Settings: server %d: \"port\" is not a number, using %d", number, DEFAULT_PORT);
        return DEFAULT_PORT;
    }
    return normal_port(item->valueint);
}

// The server list of a version-4 file: one entry per element of "servers",
// in order. The list is empty when "servers" is missing or not an array.
ServerEntry* parse_servers(const cJSON* root) {
    const cJSON* servers = cJSON_GetObjectItemCaseSensitive(root, "servers");
    if (!servers || cJSON_IsNull(servers)) return nullptr;
    if (!cJSON_IsArray(servers)) {
        log_message(LOG_WARNING, "Settings: \"servers\" is not a list, no servers loaded");
        return nullptr;
    }
    ServerEntry* first = nullptr;
    ServerEntry** tail = &first;
    const cJSON* server = nullptr;
    int number = 0;
    cJSON_ArrayForEach(server, servers) {
        ++number;
        if (!cJSON_IsObject(server))
            log_message(LOG_WARNING, "Settings: server %d is not an object, using the defaults", number);
        ServerEntry entry{};
        read_text(server, number, "hostname", "localhost", true, entry.hostname);
        entry.port = read_port(server, number);
        read_text(server, number, "zeffile", "", false, entry.zeffile);
        ServerEntry* e = new_entry(entry.hostname, entry.port, entry.zeffile);
        if (!e) break;  // out of memory: the servers read so far
        *tail = e;
        tail = &e->next;
    }
    return first;
}

void log_unknown_format(int version) {
    log_message(LOG_ERROR, "Settings file unknown formatFile format version = %d.  Supported versions = %d",
                version, SETTINGS_VERSION);
}

JsonPtr list_as_json() {
    JsonPtr root(cJSON_CreateObject());
    if (!root) return nullptr;
    cJSON_AddNumberToObject(root.get(), "version", SETTINGS_VERSION);
    cJSON* servers = cJSON_AddArrayToObject(root.get(), "servers");
    if (!servers) return nullptr;
    for (ServerEntry* e = g_settings.head; e; e = e->next) {
        cJSON* s = cJSON_CreateObject();
        if (!s) return nullptr;
        cJSON_AddStringToObject(s, "hostname", e->hostname);
        cJSON_AddNumberToObject(s, "port", e->port);
        cJSON_AddStringToObject(s, "zeffile", e->zeffile);
        cJSON_AddItemToArray(servers, s);
    }
    return root;
}

}  // namespace

std::string settings_file_path() { return shared_data_folder() + "/QMT/zefreader.json"; }

ServerEntry* settings_lookup_server(const ZefServerSelector* selector) {
    if (!selector) {
        if (!g_settings.head) g_settings.head = new_entry("localhost", DEFAULT_PORT, "");
        return g_settings.head;
    }
    const char* name = selector->hostname ? selector->hostname : "localhost";
    int port = normal_port(selector->port);
    if (g_settings.loaded && g_settings.head) {
        for (ServerEntry* e = g_settings.head; e; e = e->next) {
            if (std::strcmp(e->hostname, name) == 0 && e->port == port) return e;
        }
        ServerEntry* e = new_entry(name, port, "");
        if (e) append(e);
        return e;
    }
    clear_list();
    g_settings.head = new_entry(name, port, "");
    g_settings.loaded = true;
    return g_settings.head;
}

ServerEntry* settings_current_entry() { return g_settings.current; }
void settings_set_current_entry(ServerEntry* entry) { g_settings.current = entry; }
bool settings_loaded() { return g_settings.loaded; }

void settings_reset_for_tests() {
    clear_list();
    g_settings.loaded = false;
}

extern "C" {

void zefReader_loadSettings(void) {
    std::string path = settings_file_path();
    clear_list();
    log_message(LOG_INFO, "Loading settings from %s", path.c_str());
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        log_message(LOG_ERROR, "Settings loading failed");
        return;
    }
    // The first SETTINGS_MAX_BYTES bytes are the settings; a longer file is
    // read as far as that.
    std::unique_ptr<char[]> text(new char[SETTINGS_MAX_BYTES + 1]);
    size_t n = std::fread(text.get(), 1, SETTINGS_MAX_BYTES, f);
    std::fclose(f);
    if (n == 0) {
        g_settings.loaded = false;
        return;
    }
    text[n] = '\0';
    JsonPtr root(cJSON_ParseWithLength(text.get(), n));
    int version = VERSION_UNKNOWN;
    if (root && cJSON_IsObject(root.get())) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(root.get(), "version");
        if (cJSON_IsNumber(v)) version = v->valueint;
    }
    if (version < 0 || version > SETTINGS_VERSION) {
        log_unknown_format(version);
        return;
    }
    if (version < SETTINGS_VERSION) {
        log_message(LOG_ERROR, "Obsolete settings file found");
        return;
    }
    g_settings.head = parse_servers(root.get());
    g_settings.loaded = true;
}

void zefReader_saveSettings(void) {
    std::string folder = shared_data_folder() + "/QMT";
    ensure_folder(folder);
    std::string path = folder + "/zefreader.json";
    log_message(LOG_INFO, "Saving settings to %s", path.c_str());
    // Loading reads the first SETTINGS_MAX_BYTES bytes only: a longer text
    // would be saved as a file that no longer loads. The formatted text is
    // written when it fits, else the same list without the layout's blanks;
    // a list too long even so is not saved, and the file keeps what it held.
    JsonPtr root = list_as_json();
    char* printed = root ? cJSON_Print(root.get()) : nullptr;
    if (printed && std::strlen(printed) > SETTINGS_MAX_BYTES) {
        cJSON_free(printed);
        printed = cJSON_PrintUnformatted(root.get());
        if (printed && std::strlen(printed) > SETTINGS_MAX_BYTES) {
            log_message(LOG_ERROR, "Settings saving failed, the servers take %zu bytes, more than %zu",
                        std::strlen(printed), SETTINGS_MAX_BYTES);
            cJSON_free(printed);
            return;
        }
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        log_message(LOG_ERROR, "Settings saving failed, couldn't create file");
        cJSON_free(printed);
        return;
    }
    size_t written = printed ? std::fwrite(printed, 1, std::strlen(printed), f) : 0;
    cJSON_free(printed);
    std::fclose(f);
    if (written > 0) {
        log_message(LOG_INFO, "Settings saved, %lu bytes", static_cast<unsigned long>(written));
        if (g_settings.head) g_settings.loaded = true;
    }
}

void zefReader_getSettings(ServerEntry** head) {
    if (!g_settings.loaded) zefReader_loadSettings();
    if (head) *head = g_settings.head;
}

void zefReader_clearSettings(void) { clear_list(); }

}  // extern "C"
