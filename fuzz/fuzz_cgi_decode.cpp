// The CGI hosts' %XX decoding of QUERY_STRING. The decoded query must split
// into the same pieces at '&' and '?' with the same '=' in each (an escape
// never makes a separator), never grow, and undo the escapes a client makes:
// every byte escaped gives the byte back, except the separators, NUL and
// '%', which stay escaped.
#include <cstring>
#include <string>

#include "cgi/cgi_request.h"
#include "support/fuzz_env.h"

namespace {

// The query's shape: for each piece, whether it holds a '='.
std::string shape_of(const std::string& q) {
    std::string shape;
    bool eq = false;
    for (char c : q) {
        if (c == '&' || c == '?') {
            shape += eq ? '=' : '-';
            eq = false;
        } else if (c == '=') {
            eq = true;
        }
    }
    return shape + (eq ? '=' : '-');
}

bool kept_escaped(unsigned char c) { return c == '&' || c == '?' || c == '=' || c == 0 || c == '%'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string query = fuzz::c_text(data, size);
    const std::string decoded = cgi_decode_query(query.c_str());
    fuzz::require(decoded.size() <= query.size(), "decoding never grows");
    fuzz::require(shape_of(decoded) == shape_of(query), "decoding keeps the pieces");

    // Every byte escaped as a client escapes it.
    static const char HEX[] = "0123456789ABCDEF";
    std::string escaped, expected;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        const char e[3] = {'%', (i & 1) ? HEX[c >> 4] : static_cast<char>(std::tolower(HEX[c >> 4])), HEX[c & 15]};
        escaped.append(e, 3);
        if (kept_escaped(c)) expected.append(e, 3);
        else expected.push_back(static_cast<char>(c));
    }
    fuzz::require(cgi_decode_query(escaped.c_str()) == expected, "escapes are undone, separators kept");
    return 0;
}
