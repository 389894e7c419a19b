// A replayed server for request tests: a recording written through the
// store's writer, a settings file mapping a host name and port to it, and
// the reply of a request as the client receives it.
#pragma once

#include <string>
#include <vector>

#include "support/frame_records.h"
#include "zefreader.h"

namespace server_test {

// Writes the recording "<folder>/rec.zef" and returns its path.
std::string write_test_recording(const std::string& folder, const std::vector<zef_test::Bytes>& records);

// Writes the settings file with one server entry per (host, port, path).
struct ServerMapping {
    std::string hostname;
    int port;
    std::string zeffile;
};
void write_settings(const std::vector<ServerMapping>& servers);

using RequestCall = int (*)(int out, int argc, char** argv, CgiRequest* req);

struct Reply {
    int result = 0;     // what the request call returned
    std::string bytes;  // everything the client received
};

// Runs the request with a socket (or pipe) as its output, read by a client
// thread; when close_after > 0 the client hangs up after that many bytes.
Reply run_request(RequestCall call, const std::string& query, const std::string& server_name,
                  const std::string& server_port, bool use_pipe = false, size_t close_after = 0);

// A JPEG picture record of camera `cam` at `t` seconds + `ms`, whose payload
// is unique by `seed`.
zef_test::Bytes jpeg_record(int cam, uint32_t t, uint32_t ms, uint8_t seed, const std::string& title = "Camera");

// The same with a real, decodable JPEG picture of width x height, coded
// with the recorder's quality factor (1 is the finest, the largest picture).
zef_test::Bytes real_jpeg_record(int cam, uint32_t t, uint32_t ms, unsigned seed, int width, int height,
                                 int factor = 50);

// One server-push part as the stream carries it.
std::string push_part(const zef_test::Bytes& jpeg);

// The JPEG payloads of the parts in a multipart stream, in order.
std::vector<zef_test::Bytes> split_push_parts(const std::string& stream);

}  // namespace server_test
