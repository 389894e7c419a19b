// The request of a CGI host, from the standard CGI environment.
#pragma once

#include <cstdlib>
#include <string>

#include "zefreader.h"

inline const char* cgi_variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline int cgi_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the %XX escapes of a query string: web servers and clients escape
// characters such as the brackets of "c_title[]" ("c_title%5B%5D"), while
// the recorder's requests name them plainly. Escapes that would make a
// separator ('&', '?', '='), a NUL or a '%' stay as they are, so decoding
// never changes how the query splits into pieces.
inline std::string cgi_decode_query(const char* query) {
    std::string out;
    for (const char* p = query; *p; ++p) {
        if (p[0] == '%' && p[1] && p[2]) {
            int hi = cgi_hex_digit(p[1]), lo = cgi_hex_digit(p[2]);
            if (hi >= 0 && lo >= 0) {
                char c = static_cast<char>(hi * 16 + lo);
                if (c != '&' && c != '?' && c != '=' && c != '\0' && c != '%') {
                    out += c;
                    p += 2;
                    continue;
                }
            }
        }
        out += *p;
    }
    return out;
}

// The request from QUERY_STRING, SERVER_NAME and SERVER_PORT; `query` keeps
// the decoded query text alive for the request's lifetime. The library cuts
// and checks every piece itself.
inline CgiRequest cgi_request_from_environment(std::string& query) {
    query = cgi_decode_query(cgi_variable("QUERY_STRING"));
    CgiRequest req;
    req.query = query.c_str();
    req.out = nullptr;
    req.server_name = cgi_variable("SERVER_NAME");
    req.server_port = cgi_variable("SERVER_PORT");
    return req;
}
