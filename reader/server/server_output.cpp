#include "server/server_output.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {

bool is_socket(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// One write of what is left of the pieces; -1 with errno on failure. EPIPE
// here never kills the process.
ssize_t write_once(int fd, iovec* pieces, int count, bool socket) {
    if (socket) {
        msghdr msg{};
        msg.msg_iov = pieces;
        msg.msg_iovlen = static_cast<size_t>(count);
        return sendmsg(fd, &msg, MSG_NOSIGNAL);
    }
    return writev(fd, pieces, count);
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

// Writes every byte of the pieces (at most two), going on after partial
// writes; returns the bytes written.
size_t write_all(int fd, iovec* pieces, int count, bool socket) {
    size_t done = 0;
    int first = 0;
    while (first < count) {
        ssize_t w = write_once(fd, pieces + first, count - first, socket);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return done;
        done += static_cast<size_t>(w);
        size_t left = static_cast<size_t>(w);
        while (first < count && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
        if (first < count) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    return done;
}

}  // namespace

int output_write_parts(int fd, const void* head, size_t head_length, const void* body, size_t body_length) {
    if (fd < 0 || (head_length > 0 && !head) || (body_length > 0 && !body)) return 0;
    const size_t n = head_length + body_length;
    if (n == 0 || n > 0x7FFFFFFF || n < head_length) return 0;
    iovec pieces[2];
    int count = 0;
    if (head_length > 0) pieces[count++] = {const_cast<void*>(head), head_length};
    if (body_length > 0) pieces[count++] = {const_cast<void*>(body), body_length};
    size_t done;
    if (is_socket(fd)) {
        done = write_all(fd, pieces, count, true);
    } else {
        SigpipeBlock block;
        done = write_all(fd, pieces, count, false);
    }
    // A short write means the client is gone: nothing is retried.
    return done == n ? static_cast<int>(n) : 0;
}

int output_write(int fd, const void* bytes, size_t n) {
    if (!bytes) return 0;
    return output_write_parts(fd, bytes, n, nullptr, 0);
}

bool output_client_gone(int fd) {
    if (fd < 0) return false;
    pollfd watch{fd, 0, 0};  // hang-ups and errors are reported whatever is asked
    int r;
    do {
        r = poll(&watch, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool output_wait_until(int fd, int64_t deadline_ns) {
    // The long part of a wait is one sleep (woken early only by a departing
    // client); its last stretch is slept in short absolute steps, because a
    // thread woken from a long sleep on a busy machine can wait milliseconds
    // for a CPU, while one woken every quarter millisecond is on time.
    constexpr int64_t FINAL_STRETCH_NS = 5000000;
    constexpr int64_t FINAL_STEP_NS = 250000;
    for (;;) {
        const int64_t now = clock_nanos();
        if (fd >= 0 && output_client_gone(fd)) return false;
        if (now >= deadline_ns) return true;
        const int64_t left = deadline_ns - now;
        if (left <= FINAL_STRETCH_NS) {
            clock_sleep_until_ns(left <= FINAL_STEP_NS ? deadline_ns : now + FINAL_STEP_NS);
            continue;
        }
        const int64_t until = deadline_ns - FINAL_STRETCH_NS;
        if (fd < 0) {
            clock_sleep_until_ns(until);
            continue;
        }
        const int64_t span = until - now;
        const timespec wait{static_cast<time_t>(span / 1000000000), static_cast<long>(span % 1000000000)};
        pollfd watch{fd, 0, 0};
        int r = ppoll(&watch, 1, &wait, nullptr);
        if (r > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
        if (r < 0 && errno != EINTR) clock_sleep_until_ns(until);
    }
}
