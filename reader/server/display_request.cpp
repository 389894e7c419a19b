// A display request: open the recording of the addressed server and stream
// its pictures to the client, paced to their recorded times, until the
// requested number is sent, the client goes away or the recording ends.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "server/framing.h"
#include "server/request_args.h"
#include "server/request_server.h"
#include "server/server_output.h"
#include "zefreader.h"

namespace {

constexpr int MAX_FAILED_LOADS = 3;
constexpr int CAMERAS = 32;  // valid pictures carry cam 1..32
constexpr size_t STREAM_HEADER_CAPACITY = 1024;

// Runs the stream and returns the number of frames sent.
int stream_loop(int out, FrameInfo& info, DisplaySettings& s) {
    std::unique_ptr<uint8_t[]> current(new (std::nothrow) uint8_t[SERVER_FRAME_BUFFER_SIZE]);
    std::unique_ptr<uint8_t[]> previous(new (std::nothrow) uint8_t[SERVER_FRAME_BUFFER_SIZE]);
    std::unique_ptr<FrameInfo[]> last_sent(new (std::nothrow) FrameInfo[CAMERAS + 1]());
    if (!current || !previous || !last_sent) return 0;

    int sent = 0;
    int failed = 0;
    int last_result = 0;
    while (s.fields == 0 || sent < s.fields) {
        // The loader is told of a buffer ZEF_START_OF_SEQUENCE_ROOM bytes
        // short, so the record it loads always leaves room for a start of
        // sequence; the builder then sees the real capacity.
        info.buffer = current.get();
        info.buffer_size = SERVER_FRAME_BUFFER_SIZE - ZEF_START_OF_SEQUENCE_ROOM;
        info.data = nullptr;
        int r = zefReader_loadFrame(&info, &s, nullptr);
        info.buffer_size = SERVER_FRAME_BUFFER_SIZE;
        const int first = sent == 0;
        if (zefReader_isFrameTransmittable(first, r, &info, &s)) {
            int cam = 0;
            std::memcpy(&cam, info.buffer + offsetof(PicHeader, cam), sizeof cam);
            zefReader_waitUntilNextFrameTime(&info, &last_sent[cam], &s);
            if (first && last_result != -1) {
                uint8_t header[STREAM_HEADER_CAPACITY];
                int n = stream_header_build(&info, &s, header, sizeof header);
                if (n > 0 && output_write(out, header, static_cast<size_t>(n)) == 0) break;
            }
            int c = zefReader_sendFrame(&info, &s, first, out);
            last_result = c;
            if (c != -1) {
                if (c == 0) break;
                ++sent;
                last_sent[cam] = info;
                std::swap(current, previous);
                failed = 0;
            }
        }
        if (r > 0) continue;
        if (++failed > MAX_FAILED_LOADS) break;
    }
    info.buffer = nullptr;
    info.buffer_size = 0;
    info.data = nullptr;
    return sent;
}

}  // namespace

extern "C" {

int zefReader_display_cgi(int out, int argc, char** argv, CgiRequest* req) {
    DisplaySettings s;
    std::memset(&s, 0, sizeof s);
    request_parse_display_settings(request_argument_list(argc, argv, req, true), &s);
    // The POSIX sleep used for pacing already has millisecond resolution;
    // there is no timer period to ask for.
    FrameInfo info;
    request_open_recording(req, s.file_index, info);
    int sent = stream_loop(out, info, s);
    zefReader_closeZefFile(&info);
    return sent;
}

int zefReader_qm_display_pic_cgi(int argc, char** argv, CgiRequest* req) {
    return zefReader_display_cgi(STDOUT_FILENO, argc, argv, req);
}

}  // extern "C"
