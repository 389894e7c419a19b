// The arguments of a display or variable request: the host's command line,
// the pieces of the query string and the addressed server, as one list; the
// key=value pairs of that list; and the playback wishes they express.
#pragma once

#include <string>
#include <vector>

#include "zefreader.h"

// argv[0..argc-1], then the query cut at every '&' and '?' (empty pieces
// kept), then, when with_server and the request names a server,
// "servername=<name>:<port>".
std::vector<std::string> request_argument_list(int argc, char** argv, const CgiRequest* req, bool with_server);

// Every entry after the first that holds a '=': key before it, value after
// it, each cut to 31 characters.
std::vector<ZefParam> request_params(const std::vector<std::string>& list);

// Fills s from the defaults and the pairs of the list.
void request_parse_display_settings(const std::vector<std::string>& list, DisplaySettings* s);

// Hash of a "servername" value, as the resume table keys clients by it.
int32_t request_servername_hash(const char* value);
