// The server a request was addressed to, as a settings selector.
#pragma once

#include <string>

#include "zefreader.h"

struct RequestServer {
    std::string hostname;  // SERVER_NAME, or "localhost"
    ZefServerSelector selector;
};

// Takes the name (or "localhost") and the port (decimal, or 80 when empty)
// from the request. The selector points into the returned record.
void request_server(const CgiRequest* req, RequestServer& out);
