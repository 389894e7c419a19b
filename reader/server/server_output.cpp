#include "server/server_output.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

bool is_socket(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// One write; -1 with errno on failure. EPIPE here never kills the process.
ssize_t write_once(int fd, const char* p, size_t n, bool socket) {
    if (socket) return send(fd, p, n, MSG_NOSIGNAL);
    return write(fd, p, n);
}

// Blocks SIGPIPE on this thread while alive; on the way out discards a
// SIGPIPE that our own write raised (one that was pending before is kept)
// and puts the previous mask back.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_) == 0;
    }
    ~SigpipeBlock() {
        if (!blocked_) return;
        if (!was_pending_) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec no_wait{0, 0};
            while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t previous_;
    bool was_pending_ = false;
    bool blocked_ = false;
};

size_t write_all(int fd, const char* p, size_t n, bool socket) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = write_once(fd, p + done, n - done, socket);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return done;
        done += static_cast<size_t>(w);
    }
    return done;
}

}  // namespace

int output_write(int fd, const void* bytes, size_t n) {
    if (fd < 0 || !bytes || n == 0 || n > 0x7FFFFFFF) return 0;
    const char* p = static_cast<const char*>(bytes);
    size_t done;
    if (is_socket(fd)) {
        done = write_all(fd, p, n, true);
    } else {
        SigpipeBlock block;
        done = write_all(fd, p, n, false);
    }
    // A short write means the client is gone: nothing is retried.
    return done == n ? static_cast<int>(n) : 0;
}
