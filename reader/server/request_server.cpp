/*
 * Works out which host and port a request was addressed to, and opens that server's recording
 * through the settings.
 */
#include "server/request_server.h"

#include <cstdlib>
#include <cstring>

void request_server(const CgiRequest* req, RequestServer& out) {
    out.hostname = (req && req->server_name && *req->server_name) ? req->server_name : "localhost";
    int port = 80;
    if (req && req->server_port && *req->server_port) {
        // A port text without digits gives 0, not 80.
        port = static_cast<int>(std::strtoul(req->server_port, nullptr, 10));
    }
    // Points into out.hostname, so a copied RequestServer would still refer to the original's
    // string.
    out.selector.hostname = out.hostname.c_str();
    out.selector.port = port;
}

bool request_open_recording(const CgiRequest* req, int file_index, FrameInfo& info) {
    zefReader_loadSettings();
    RequestServer server;
    request_server(req, server);
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, 0, nullptr);
    return zefReader_loadZefFile(&server.selector, nullptr, file_index, &info, 1) == 1;
}
