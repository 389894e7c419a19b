// A file size limit for a test, as a shell's `ulimit -f` sets one: while it
// lives SIGXFSZ is ignored, so a write past the limit fails (EFBIG) instead
// of ending the test program; the limit and the handler before it are put
// back at its end. Header-only: test programs on the shared library use it
// as well as those on the static one.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace zef_test {

class FileSizeLimit {
  public:
    // No limit yet: limit_to sets it, on any thread (it is the process's).
    FileSizeLimit() : saved_ok_(getrlimit(RLIMIT_FSIZE, &saved_) == 0), old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {}
    explicit FileSizeLimit(rlim_t bytes) : FileSizeLimit() { limit_to(bytes); }
    ~FileSizeLimit() {
        if (saved_ok_) setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Files may grow to `bytes` bytes; true when the limit is set.
    bool limit_to(rlim_t bytes) {
        struct rlimit limited = saved_;
        limited.rlim_cur = bytes;
        set_ = saved_ok_ && setrlimit(RLIMIT_FSIZE, &limited) == 0;
        return set_;
    }
    // Puts the limit from before back early; true when it is.
    bool lift() { return saved_ok_ && setrlimit(RLIMIT_FSIZE, &saved_) == 0; }
    bool set() const { return set_; }

  private:
    struct rlimit saved_ {};
    bool saved_ok_;
    void (*old_handler_)(int);
    bool set_ = false;
};

}  // namespace zef_test
