/*
 * Builds recordings and settings for the server tests, runs a request handler in-process against a
 * simulated client, and frames or unframes the push stream. A test usually makes records, writes
 * them to a recording, maps a host name and port to that file in the settings, and then issues a
 * request for that host. push_part states the exact bytes of one part, and split_push_parts goes
 * the other way, from a stream to its pictures.
 */
#include "server_fixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/appdata.h"
#include "support/jpeg_codec.h"

namespace server_test {

std::string write_test_recording(const std::string& folder, const std::vector<zef_test::Bytes>& records) {
    std::string base = folder + "/rec";
    if (zef_test::write_recording(base, records) < 1) return "";
    return base + ".zef";
}

// Replaces the whole settings file, so servers from an earlier call are gone. Names and paths go
// in without JSON escaping and must not contain quotes or backslashes. The stream closes on
// return, so a reader started afterwards sees the complete file.
void write_settings(const std::vector<ServerMapping>& servers) {
    std::string folder = shared_data_folder() + "/QMT";
    ensure_folder(folder);
    std::ofstream f(folder + "/zefreader.json", std::ios::trunc);
    f << "{\"version\": 4, \"servers\": [";
    for (size_t i = 0; i < servers.size(); ++i) {
        f << (i ? ", " : "") << "{\"hostname\": \"" << servers[i].hostname << "\", \"port\": " << servers[i].port
          << ", \"zeffile\": \"" << servers[i].zeffile << "\"}";
    }
    f << "]}\n";
}

Reply run_request(RequestCall call, const std::string& query, const std::string& server_name,
                  const std::string& server_port, bool use_pipe, size_t close_after) {
    int fds[2];
    Reply reply;
    if (use_pipe ? pipe(fds) != 0 : socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return reply;
    const int write_end = use_pipe ? fds[1] : fds[0];
    const int read_end = use_pipe ? fds[0] : fds[1];
    // The client reads on its own thread while the handler writes, as a long reply would otherwise
    // fill the buffer and block. Only this thread touches reply.bytes until the join.
    std::thread client([&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(read_end, buf, sizeof buf)) > 0) {
            reply.bytes.append(buf, static_cast<size_t>(n));
            // Leaves early once close_after bytes have come, so the handler's next writes meet a
            // closed client. Zero means read to the end.
            if (close_after > 0 && reply.bytes.size() >= close_after) break;
        }
        close(read_end);
    });
    char prog[] = "zef-request.cgi";
    char* argv[] = {prog, nullptr};
    CgiRequest req{query.c_str(), nullptr, server_name.c_str(), server_port.c_str()};
    reply.result = call(write_end, 1, argv, &req);
    // Must come before the join: the client sees end of file only when the write end is closed.
    close(write_end);
    client.join();
    return reply;
}

zef_test::Bytes jpeg_record(int cam, uint32_t t, uint32_t ms, uint8_t seed, const std::string& title) {
    zef_test::VideoSpec recipe;
    recipe.cam = cam;
    recipe.vid_format = 0;
    recipe.session_time = t;
    recipe.milliseconds = ms;
    recipe.title = title;
    recipe.payload = zef_test::make_jpeg_payload({}, 300, seed);
    return zef_test::make_video_record(recipe);
}

zef_test::Bytes real_jpeg_record(int cam, uint32_t t, uint32_t ms, unsigned seed, int width, int height,
                                 int factor) {
    zef_test::VideoSpec recipe;
    recipe.cam = cam;
    recipe.vid_format = 0;
    recipe.session_time = t;
    recipe.milliseconds = ms;
    recipe.width = static_cast<uint16_t>(width);
    recipe.height = static_cast<uint16_t>(height);
    recipe.payload = zef_test::encode_test_jpeg(width, height, factor, 0, seed);
    return zef_test::make_video_record(recipe);
}

// The boundary line ends in a bare newline, while the header lines end in CRLF.
std::string push_part(const zef_test::Bytes& jpeg) {
    return "\n--0plm(Ketmo-Connected:Server-Push:Boundary-String)1qaz\nHTTP/1.0 200 Document follows\r\n"
           "Server: QMT-Sim\r\nContent-type: image/jpeg\r\nContent-length: " +
           std::to_string(jpeg.size()) + "\r\n\r\n" + std::string(jpeg.begin(), jpeg.end());
}

// Jumps over each body by its stated length, so picture bytes that look like a header are never
// searched. A part cut off before its full length is dropped and ends the split.
std::vector<zef_test::Bytes> split_push_parts(const std::string& stream) {
    std::vector<zef_test::Bytes> parts;
    const std::string length_key = "Content-length: ";
    size_t at = 0;
    while ((at = stream.find(length_key, at)) != std::string::npos) {
        size_t end = stream.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        size_t n = std::stoul(stream.substr(at + length_key.size(), end - at - length_key.size()));
        size_t body = end + 4;
        if (body + n > stream.size()) break;
        parts.emplace_back(stream.begin() + body, stream.begin() + body + n);
        at = body + n;
    }
    return parts;
}

}  // namespace server_test
