// A display request: open the recording of the addressed server and stream
// its pictures to the client, paced to their recorded times, until the
// requested number is sent, the client goes away or the recording ends.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "frames/frame_loader.h"
#include "platform/clock.h"
#include "server/frame_buffers.h"
#include "server/framing.h"
#include "server/pacing.h"
#include "server/request_args.h"
#include "server/request_server.h"
#include "server/server_output.h"
#include "zefreader.h"

namespace {

constexpr int MAX_FAILED_LOADS = 3;
constexpr int CAMERAS = 32;  // valid pictures carry cam 1..32
constexpr size_t STREAM_HEADER_CAPACITY = 1024;

// The last frame sent for one camera. Whether one was sent at all is kept
// apart from when: a send in the very millisecond the clock starts is a send.
struct LastSent {
    FrameInfo frame;   // its snapshot, for the recorded distance
    bool sent;
    int64_t at_ns;     // when its write finished (monotonic)
};

// The two frame buffers of the stream: the current one is loaded into, the
// previous one holds the frame sent last.
class StreamBuffers {
  public:
    bool reserve(size_t capacity) { return current_.reserve(capacity) && previous_.reserve(capacity); }
    void swap() { std::swap(current_, previous_); }
    // Points info at the current buffer. The loader is told of a buffer
    // ZEF_START_OF_SEQUENCE_ROOM bytes short, so the record it loads always
    // leaves room for a start of sequence; the builder then sees the real
    // capacity (full_size()).
    void lend_for_loading(FrameInfo& info) const {
        info.buffer = current_.data();
        info.buffer_size = static_cast<int32_t>(current_.capacity() - ZEF_START_OF_SEQUENCE_ROOM);
        info.data = nullptr;
    }
    int32_t full_size() const { return static_cast<int32_t>(current_.capacity()); }
    size_t capacity() const { return current_.capacity(); }

  private:
    FrameBuffer current_;
    FrameBuffer previous_;
};

// Loads the next frame. A record too large for the buffers (a file of the
// list with larger pictures than the one opened) grows them, within their
// bound, and is read again.
int load_next(FrameInfo& info, DisplaySettings& s, StreamBuffers& buffers) {
    buffers.lend_for_loading(info);
    int r = zefReader_loadFrame(&info, &s, nullptr);
    if (r < 0) {
        const size_t need = frame_buffer_capacity_for_current(info);
        if (need > buffers.capacity() && buffers.reserve(need)) {
            buffers.lend_for_loading(info);
            r = loader_read_current(LoadCall{&info, &s, nullptr});
        }
    }
    info.buffer_size = buffers.full_size();
    return r;
}

// Runs the stream and returns the number of frames sent.
int stream_loop(int out, FrameInfo& info, DisplaySettings& s) {
    StreamBuffers buffers;
    std::unique_ptr<LastSent[]> last_sent(new (std::nothrow) LastSent[CAMERAS + 1]());
    if (!last_sent || !buffers.reserve(frame_buffer_capacity_for_file(info))) return 0;

    int sent = 0;
    int failed = 0;
    int last_result = 0;
    while (s.fields == 0 || sent < s.fields) {
        int r = load_next(info, s, buffers);
        const int first = sent == 0;
        if (zefReader_isFrameTransmittable(first, r, &info, &s)) {
            int cam = 0;
            std::memcpy(&cam, info.buffer + offsetof(PicHeader, cam), sizeof cam);
            LastSent& last = last_sent[cam];
            const int64_t from = last.sent ? last.at_ns : clock_nanos();
            // The wait ends early when the client leaves: nothing is left
            // to send it, however long the recording says to wait.
            if (!output_wait_until(out, from + pacing_wait_ns(info, last.frame, s))) break;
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
                last.frame = info;
                last.sent = true;
                last.at_ns = clock_nanos();
                buffers.swap();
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
    // Waits sleep to an absolute deadline on the monotonic clock; there is no
    // timer period to ask for.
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
