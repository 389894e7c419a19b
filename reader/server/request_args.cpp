/*
 * Collects the command line and query pieces of a request into one list, cuts its key=value
 * entries into fixed-size pairs, and applies these one by one to a DisplaySettings. Pairs take
 * effect in list order, so a repeated key can overwrite its earlier value. Two steps stand outside
 * that order: the server hash is set before the other pairs, and fields that depend on several
 * keys are settled after them.
 */
#include "server/request_args.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "services/resume_table.h"

namespace {

// The length decides, not a NUL, because src is a slice of a longer string: 40 bytes are cut to 31
// and dst[31] ends them.
void cut_into(char (&dst)[32], const char* src, size_t n) {
    if (n > sizeof dst - 1) n = sizeof dst - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Number parsing on one NUL-terminated value, with the recorder's formats:
// leading blanks and a sign are accepted, parsing stops at the first
// character that is not a digit, and a value without digits changes nothing.
bool parse_signed(const char* v, int base, long long& out) {
    char* end = nullptr;
    long long n = std::strtoll(v, &end, base);
    if (end == v) return false;
    out = n;
    return true;
}

// strtoull accepts a minus sign and negates in unsigned arithmetic, so parse_u32 turns "-1" into
// 4294967295.
bool parse_unsigned(const char* v, int base, unsigned long long& out) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(v, &end, base);
    if (end == v) return false;
    out = n;
    return true;
}

bool parse_i32(const char* v, int32_t& out) {  // "%d"
    long long n;
    if (!parse_signed(v, 10, n)) return false;
    out = static_cast<int32_t>(n);
    return true;
}

bool parse_u32(const char* v, uint32_t& out) {  // "%lu", a 32-bit unsigned long
    unsigned long long n;
    if (!parse_unsigned(v, 10, n)) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

bool parse_hex64(const char* v, uint64_t& out) {  // 64-bit hexadecimal
    unsigned long long n;
    if (!parse_unsigned(v, 16, n)) return false;
    out = n;
    return true;
}

bool parse_i16(const char* v, int16_t& out) {  // "%hd"
    long long n;
    if (!parse_signed(v, 10, n)) return false;
    out = static_cast<int16_t>(n);
    return true;
}

bool is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A negative factor slows down: -4 gives speed 0.25. From 8 upwards, in either direction,
// skip_count is set as well: 8 gives 8 / 2 - 1 = 3 and 16 gives 7, while 7 leaves it 0.
void apply_ffmult(int16_t m, DisplaySettings* s) {
    const int v = m;
    s->skip_count = 0;
    if (v < 0) {
        s->speed = 1.0 / -v;
        if (v < -7) s->skip_count = static_cast<int16_t>((-v >> 1) - 1);
    } else {
        s->speed = v;
        if (v > 7) s->skip_count = static_cast<int16_t>((v >> 1) - 1);
    }
}

void apply_param(const ZefParam& p, DisplaySettings* s) {
    const char* key = p.key;
    const char* value = p.value;
    if (is(key, "cam")) {
        parse_i32(value, s->cam);
    } else if (is(key, "fields")) {
        parse_i32(value, s->fields);
    } else if (is(key, "seq")) {
        parse_hex64(value, s->seq);
    } else if (is(key, "id")) {
        parse_u32(value, s->id);
        // The look-up happens at this place in the list, so pairs that follow can still overwrite
        // what it puts into s.
        resume_table_lookup(s);
    } else if (is(key, "duration")) {
        uint32_t d;
        // Stored as signed, but the pacing code casts it back to unsigned, so 3000000000 survives
        // the round trip.
        if (parse_u32(value, d)) s->duration = static_cast<int32_t>(d);
    } else if (is(key, "format")) {
        // An unknown name keeps the format set so far, whereas an unknown txmode below falls back
        // to 0.
        if (is(value, "jfif")) s->format = 0;
        else if (is(value, "jpeg")) s->format = 2;
        else if (is(value, "mp4")) s->format = 4;
        else if (is(value, "kx")) s->format = 1;
        else if (is(value, "asf")) s->format = 3;
    } else if (is(key, "txmode")) {
        if (is(value, "minimal")) s->txmode = 3;
        else if (is(value, "binary")) s->txmode = 2;
        else if (is(value, "mimenv")) s->txmode = 1;
        else s->txmode = 0;
    } else if (is(key, "control")) {
        if (is(value, "PLAY")) {
            s->control = ZEF_CONTROL_PLAY;
        } else if (is(value, "FFWD") || is(value, "FFST")) {
            s->control = ZEF_CONTROL_FFWD;
        } else if (is(value, "RWND") || is(value, "RWST")) {
            s->control = ZEF_CONTROL_RWND;
        } else if (is(value, "STOP")) {
            s->fields = 1;  // stop: show the one picture at the current place
            s->control = ZEF_CONTROL_STOP;
        }
    } else if (is(key, "time")) {
        parse_u32(value, s->time);
        s->time_ms = 0;
    } else if (is(key, "ffmult")) {
        int16_t m;
        if (parse_i16(value, m)) apply_ffmult(m, s);
    } else if (is(key, "pframes")) {
        s->iframes_only = is(value, "on") ? 0 : 1;
    }
}

}  // namespace

std::vector<std::string> request_argument_list(int argc, char** argv, const CgiRequest* req, bool with_server) {
    std::vector<std::string> list;
    // A null argument becomes an empty entry. Entry 0 is later ignored by request_params, so argv
    // has to supply it or the first query piece is passed over.
    for (int i = 0; argv && i < argc; ++i) list.emplace_back(argv[i] ? argv[i] : "");
    if (!req) return list;
    if (req->query && *req->query) {
        const char* piece = req->query;
        // The closing NUL counts as a separator, so the last piece is added before the loop ends:
        // "cam=1&&id=2" gives "cam=1", "" and "id=2".
        for (const char* p = piece;; ++p) {
            if (*p == '&' || *p == '?' || *p == 0) {
                list.emplace_back(piece, static_cast<size_t>(p - piece));
                if (*p == 0) break;
                piece = p + 1;
            }
        }
    }
    if (with_server && req->server_name && *req->server_name)
        list.push_back(std::string("servername=") + req->server_name + ":" + (req->server_port ? req->server_port : ""));
    return list;
}

std::vector<ZefParam> request_params(const std::vector<std::string>& list) {
    std::vector<ZefParam> params;
    for (size_t i = 1; i < list.size(); ++i) {
        const std::string& entry = list[i];
        // Only the first '=' splits: "a=b=c" has the value "b=c".
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        ZefParam p;
        cut_into(p.key, entry.data(), eq);
        cut_into(p.value, entry.data() + eq + 1, entry.size() - eq - 1);
        params.push_back(p);
    }
    return params;
}

// Starts at 1 and takes h * 33 + byte, wrapping at 32 bits: "a" gives 33 + 97 = 130. The signed
// char cast makes bytes above 127 count as negative whatever the platform's plain char does.
int32_t request_servername_hash(const char* value) {
    uint32_t h = 1;
    for (const char* c = value; *c; ++c) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return static_cast<int32_t>(h);
}

void request_parse_display_settings(const std::vector<std::string>& list, DisplaySettings* s) {
    zefReader_setDisplaySettingsDefaults(s);
    std::vector<ZefParam> params = request_params(list);
    // The server's hash first: a resume look-up ("id") needs it, wherever
    // the two stand in the request.
    for (const ZefParam& p : params) {
        if (is(p.key, "servername")) s->servername_hash = request_servername_hash(p.value);
    }
    for (const ZefParam& p : params) apply_param(p, s);
    s->multipart = s->fields != 1;
    // The order matters: PLAY clears iframes_only, then a positive skip_count sets it again, so
    // PLAY with ffmult=8 ends with 1.
    if (s->control == ZEF_CONTROL_PLAY) s->iframes_only = 0;
    if (s->skip_count > 0) s->iframes_only = 1;
}

extern "C" {

// Returns the number of pairs and hands the caller an array to release with zefReader_freeParams.
// Once the argument check has passed, a return of 0 leaves a null pointer in *out.
int zefReader_getParams(int argc, char** argv, CgiRequest* req) {
    if (!req || !req->out) return 0;
    auto** out = static_cast<ZefParam**>(req->out);
    *out = nullptr;
    std::vector<std::string> list = request_argument_list(argc, argv, req, false);
    if (list.size() <= 1) return 0;
    std::vector<ZefParam> params = request_params(list);
    if (params.empty()) return 0;
    auto* array = static_cast<ZefParam*>(std::calloc(params.size(), sizeof(ZefParam)));
    if (!array) return 0;
    std::memcpy(array, params.data(), params.size() * sizeof(ZefParam));
    *out = array;
    return static_cast<int>(params.size());
}

void zefReader_freeParams(ZefParam* params) { std::free(params); }

// The count includes pairs with keys that apply_param ignores. With a usable req, 0 means the
// settings are plain defaults.
int zefReader_getDisplaySettings(int argc, char** argv, CgiRequest* req) {
    if (!req || !req->out) return 0;
    std::vector<std::string> list = request_argument_list(argc, argv, req, false);
    request_parse_display_settings(list, static_cast<DisplaySettings*>(req->out));
    return static_cast<int>(request_params(list).size());
}

}  // extern "C"
