// The request parser: arbitrary command-line arguments, query string and
// server address split into key=value pairs (zefReader_getParams) and
// parsed into display settings (zefReader_getDisplaySettings), with the
// resume look-up that an "id" makes. Every pair must be two NUL-terminated
// texts of at most 31 characters, as many pairs as the pieces with a '='
// after the first, and the settings a record a stream can run with.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/fuzz_env.h"
#include "zefreader.h"

namespace {

// Pieces of the query after the arguments, cut at '&' and '?'.
size_t pairs_expected(const std::vector<std::string>& args, const std::string& query) {
    std::vector<std::string> list(args);
    if (!query.empty()) {
        size_t from = 0;
        for (size_t i = 0;; ++i) {
            if (i == query.size() || query[i] == '&' || query[i] == '?') {
                list.push_back(query.substr(from, i - from));
                if (i == query.size()) break;
                from = i + 1;
            }
        }
    }
    size_t n = 0;
    for (size_t i = 1; i < list.size(); ++i) n += list[i].find('=') != std::string::npos;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("query");
    return 0;
}

// Input: NUL-separated texts: the query, the server name, the server port,
// then any number of command-line arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) texts.emplace_back();
        else texts.back().push_back(static_cast<char>(data[i]));
    }
    while (texts.size() < 3) texts.emplace_back();
    std::vector<std::string> args(texts.begin() + 3, texts.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    ZefParam* params = nullptr;
    CgiRequest req{texts[0].c_str(), &params, texts[1].c_str(), texts[2].c_str()};
    const int n = zefReader_getParams(argc, argv.data(), &req);
    fuzz::require(n >= 0 && static_cast<size_t>(n) == pairs_expected(args, texts[0]), "one pair per piece with '='");
    fuzz::require((n == 0) == (params == nullptr), "an array exactly when there are pairs");
    for (int i = 0; i < n; ++i) {
        fuzz::require(fuzz::terminated_within(params[i].key, sizeof params[i].key), "keys are terminated");
        fuzz::require(fuzz::terminated_within(params[i].value, sizeof params[i].value), "values are terminated");
    }
    zefReader_freeParams(params);

    DisplaySettings s;
    std::memset(&s, 0xA5, sizeof s);
    req.out = &s;
    const int m = zefReader_getDisplaySettings(argc, argv.data(), &req);
    fuzz::require(m == n, "the settings see the same pairs");
    fuzz::require(!std::isnan(s.speed) && !std::isinf(s.speed), "a speed the pacing can take");
    fuzz::require(s.skip_count >= 0, "no negative skip");
    fuzz::require(s.multipart == (s.fields != 1), "one part exactly when one field is asked for");
    // The same request without a place for the result is refused.
    req.out = nullptr;
    fuzz::require(zefReader_getParams(argc, argv.data(), &req) == 0, "no result place, no pairs");
    fuzz::require(zefReader_getDisplaySettings(argc, argv.data(), &req) == 0, "no result place, no settings");
    return 0;
}
