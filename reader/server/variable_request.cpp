// A variable request: "variable=<name>" answers one value, "varlist=<a>,<b>"
// several, joined with commas in the order asked.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "server/frame_buffers.h"
#include "server/framing.h"
#include "server/request_args.h"
#include "server/request_server.h"
#include "server/server_output.h"
#include "server/variables.h"

namespace {

constexpr char REPLY_HEADER[] = "Content-type: text/html; charset=utf-8\r\n\r\n";

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The value of one name, on the recording opened afresh: the camera list
// reads on from wherever the reads before it stopped, so a value must not
// depend on the names asked before it.
std::string value_on_fresh_recording(const std::string& name, const CgiRequest* req) {
    FrameInfo info;
    request_open_recording(req, -1, info);
    FrameBuffer buffer;
    if (buffer.reserve(frame_buffer_capacity_for_file(info))) {
        info.buffer = buffer.data();
        info.buffer_size = static_cast<int32_t>(buffer.capacity());
    }
    std::string value = variable_value(name, &info);
    zefReader_closeZefFile(&info);
    return value;
}

std::string reply_text(const std::vector<std::string>& list, const CgiRequest* req) {
    for (const std::string& entry : list) {
        if (starts_with(entry, "variable=")) return value_on_fresh_recording(entry.substr(std::strlen("variable=")), req);
        if (starts_with(entry, "varlist=")) {
            std::string names = entry.substr(std::strlen("varlist="));
            std::string text;
            size_t from = 0;
            while (true) {
                size_t comma = names.find(',', from);
                if (from > 0) text += ',';
                text += value_on_fresh_recording(
                    names.substr(from, comma == std::string::npos ? std::string::npos : comma - from), req);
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
    std::string reply = REPLY_HEADER + reply_text(list, req);
    return output_write(out, reply.data(), reply.size());
}

int zefReader_qm_variable_cgi(int argc, char** argv, CgiRequest* req) {
    return zefReader_variable_cgi(STDOUT_FILENO, argc, argv, req);
}

}  // extern "C"
