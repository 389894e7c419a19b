// A variable request: "variable=<name>" answers one value, "varlist=<a>,<b>"
// several, joined with commas in the order asked.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "server/framing.h"
#include "server/request_args.h"
#include "server/request_server.h"
#include "server/server_output.h"
#include "server/variables.h"

namespace {

constexpr char REPLY_HEADER[] = "Content-type: text/html; charset=utf-8\r\n\r\n";

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

std::string reply_text(const std::vector<std::string>& list, FrameInfo* info) {
    for (const std::string& entry : list) {
        if (starts_with(entry, "variable=")) return variable_value(entry.substr(std::strlen("variable=")), info);
        if (starts_with(entry, "varlist=")) {
            std::string names = entry.substr(std::strlen("varlist="));
            std::string text;
            size_t from = 0;
            while (true) {
                size_t comma = names.find(',', from);
                if (from > 0) text += ',';
                text += variable_value(names.substr(from, comma == std::string::npos ? std::string::npos : comma - from), info);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            return text;
        }
    }
    return "";
}

}  // namespace

extern "C" {

int zefReader_variable_cgi(int out, int argc, char** argv, CgiRequest* req) {
    std::vector<std::string> list = request_argument_list(argc, argv, req, true);
    FrameInfo info;
    request_open_recording(req, -1, info);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[SERVER_FRAME_BUFFER_SIZE]);
    if (buffer) {
        info.buffer = buffer.get();
        info.buffer_size = SERVER_FRAME_BUFFER_SIZE;
    }
    std::string reply = REPLY_HEADER + reply_text(list, &info);
    zefReader_closeZefFile(&info);
    return output_write(out, reply.data(), reply.size());
}

int zefReader_qm_variable_cgi(int argc, char** argv, CgiRequest* req) {
    return zefReader_variable_cgi(STDOUT_FILENO, argc, argv, req);
}

}  // extern "C"
