#include "server/request_server.h"

#include <cstdlib>

void request_server(const CgiRequest* req, RequestServer& out) {
    out.hostname = (req && req->server_name && *req->server_name) ? req->server_name : "localhost";
    int port = 80;
    if (req && req->server_port && *req->server_port) {
        port = static_cast<int>(std::strtoul(req->server_port, nullptr, 10));
    }
    out.selector.hostname = out.hostname.c_str();
    out.selector.port = port;
}
