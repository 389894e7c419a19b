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

// Opens the recording of the addressed server for a request: loads the
// settings file, prepares `info` (no buffer) and opens the server's recording
// at file `file_index` of its list, remembering the path opened. True when a
// file was opened; `info` needs zefReader_closeZefFile in any case.
bool request_open_recording(const CgiRequest* req, int file_index, FrameInfo& info);
