// Logging: the default handler writes each message to a log file and to a
// 64 KiB ring of recent text that a client drains with zefReader_readLog.
#include "services/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/appdata.h"
#include "platform/clock.h"

namespace {

constexpr size_t RING_SIZE = 65536;  // holds at most RING_SIZE - 1 bytes
constexpr size_t LINE_SIZE = 512;

// The kept log. Bytes are counted from the start of the process so that the
// end of each message can be remembered as one number; a reader is handed
// whole messages whenever its buffer allows.
class LogRing {
  public:
    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            bytes_[written_ % RING_SIZE] = text[i];
            ++written_;
        }
        if (written_ - read_ > RING_SIZE - 1) read_ = written_ - (RING_SIZE - 1);
        ends_.push_back(written_);
        drop_consumed_ends();
    }

    // Moves at most max bytes out: every whole message that fits, or, when
    // not even the first one fits, the first max bytes of it.
    size_t take(char* out, size_t max) {
        drop_consumed_ends();
        size_t available = written_ - read_;
        size_t n = available < max ? available : max;
        if (n < available) {
            size_t whole = 0;
            for (uint64_t end : ends_) {
                if (end - read_ > n) break;
                whole = end - read_;
            }
            if (whole > 0) n = whole;
        }
        for (size_t i = 0; i < n; ++i) out[i] = bytes_[(read_ + i) % RING_SIZE];
        read_ += n;
        drop_consumed_ends();
        return n;
    }

    void clear() {
        read_ = written_;
        ends_.clear();
    }

  private:
    void drop_consumed_ends() {
        while (!ends_.empty() && ends_.front() <= read_) ends_.pop_front();
    }

    char bytes_[RING_SIZE] = {};
    uint64_t written_ = 0;  // bytes ever stored
    uint64_t read_ = 0;     // bytes ever consumed or dropped
    std::deque<uint64_t> ends_;
};

int default_handler(int level, const char* format, va_list args);

struct LoggerState {
    std::recursive_mutex lock;  // keeps the ring and file whole across threads
    int threshold = -1;
    zefReader_LogCallback callback = default_handler;
    bool initialised = false;
    FILE* file = nullptr;
    LogRing ring;
};

LoggerState& logger() {
    static LoggerState* state = new LoggerState();  // outlives every static user
    return *state;
}

const char* level_name(int level) {
    switch (level) {
        case LOG_INFO: return "INFO";
        case LOG_WARNING: return "WARNING";
        case LOG_ERROR: return "ERROR";
        case LOG_CRITICAL: return "CRITICAL";
        default: return "DEBUG";
    }
}

int default_handler(int level, const char* format, va_list args) {
    LoggerState& lg = logger();
    std::lock_guard<std::recursive_mutex> guard(lg.lock);
    if (level < lg.threshold) return 0;
    if (!lg.initialised) {
        if (lg.threshold == -1) lg.threshold = LOG_INFO;
        std::string prefix = shared_data_folder() + "/QMT/Logs/zefreader";
        zefReader_initLogger(prefix.c_str(), lg.threshold);
        // The message that triggered this is logged even below the new threshold.
    }
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%8s: %s", level_name(level), format ? format : "");
    char text[LINE_SIZE + 2];
    if (std::strchr(line, '%')) {
        std::vsnprintf(text, LINE_SIZE, line, args);
    } else {
        std::memcpy(text, line, std::strlen(line) + 1);
    }
    if (!std::strchr(line, '\n')) std::strcat(text, "\r\n");
    size_t n = std::strlen(text);
    lg.ring.put(text, n);
    if (lg.file) {
        std::fwrite(text, 1, n, lg.file);
        std::fflush(lg.file);
    }
    return static_cast<int>(n);
}

// Opens "<prefix>_<n>.log" for writing, n being the millisecond clock, or
// the next number free after it: processes that start in the same
// millisecond each get a file of their own instead of cutting each other's
// short, and a file left from before is never overwritten.
FILE* open_new_log_file(const char* prefix) {
    constexpr int NUMBERS_TRIED = 1000;
    const unsigned long clock_now = timer_ms();
    for (unsigned long n = clock_now; n - clock_now < NUMBERS_TRIED; ++n) {
        char name[4096];
        if (std::snprintf(name, sizeof name, "%s_%lu.log", prefix, n) >= static_cast<int>(sizeof name)) return nullptr;
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FILE* f = fdopen(fd, "w");
            if (!f) close(fd);
            return f;
        }
        if (errno != EEXIST) return nullptr;  // no folder, no access: no file
    }
    return nullptr;
}

void close_log_file() {
    LoggerState& lg = logger();
    if (lg.file) std::fclose(lg.file);
    lg.file = nullptr;
}

// At unload an initialised logger says goodbye and closes its file. The
// message goes through the library's own handler only: a client callback may
// already be gone while the library is being unloaded.
__attribute__((destructor)) void logger_at_unload() {
    LoggerState& lg = logger();
    if (!lg.initialised) return;
    if (lg.callback == default_handler) log_message(LOG_DEBUG, "Closing log file");
    close_log_file();
    lg.initialised = false;
}

}  // namespace

void log_message(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logger().callback(level, format, args);
    va_end(args);
}

void log_reset_for_tests() {
    LoggerState& lg = logger();
    std::lock_guard<std::recursive_mutex> guard(lg.lock);
    close_log_file();
    lg.threshold = -1;
    lg.callback = default_handler;
    lg.initialised = false;
    lg.ring.clear();
}

extern "C" {

zefReader_LogCallback zefReader_setLogCallback(zefReader_LogCallback cb) {
    if (cb) logger().callback = cb;
    return cb;
}

int zefReader_setLogLevel(int level) {
    logger().threshold = level;
    return level;
}

int zefReader_initLogger(const char* prefix, int level) {
    LoggerState& lg = logger();
    std::lock_guard<std::recursive_mutex> guard(lg.lock);
    if (lg.initialised) return 1;
    lg.initialised = true;
    if (prefix && *prefix) lg.file = open_new_log_file(prefix);
    lg.threshold = level;
    return level;
}

int zefReader_readLog(int count, char* buf) {
    if (!buf || count <= 0) return 0;
    LoggerState& lg = logger();
    std::lock_guard<std::recursive_mutex> guard(lg.lock);
    size_t n = lg.ring.take(buf, static_cast<size_t>(count - 1));
    buf[n] = '\0';
    return static_cast<int>(n);
}

void zefReader_clearLog(void) {
    LoggerState& lg = logger();
    std::lock_guard<std::recursive_mutex> guard(lg.lock);
    lg.ring.clear();
}

}  // extern "C"
