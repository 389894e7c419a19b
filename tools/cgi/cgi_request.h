// The request of a CGI host, from the standard CGI environment.
#pragma once

#include <cstdlib>

#include "zefreader.h"

inline const char* cgi_variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// QUERY_STRING, SERVER_NAME and SERVER_PORT as the web server set them; the
// library cuts and checks every piece itself.
inline CgiRequest cgi_request_from_environment() {
    CgiRequest req;
    req.query = cgi_variable("QUERY_STRING");
    req.out = nullptr;
    req.server_name = cgi_variable("SERVER_NAME");
    req.server_port = cgi_variable("SERVER_PORT");
    return req;
}
