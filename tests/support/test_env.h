// What every test program shares: a private shared-data folder per process
// and a way to see the library's log messages.
#pragma once

#include <string>
#include <vector>

namespace zef_test {

// A fresh folder of this test process, removed when the process ends. The
// library's shared-data folder (APPDATA) points at "<temp_dir()>/appdata".
const std::string& temp_dir();

// Makes a new, empty folder below temp_dir() and returns its path.
std::string make_temp_subdir(const std::string& name);

struct LogLine {
    int level;
    std::string format;  // the format as the library passed it
    std::string text;    // the formatted message
};

// While alive, every library message is collected here instead of the
// library's own handler; afterwards the logger is put back to its initial
// state.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const;
    // True when some message's formatted text equals `text` (at `level`,
    // when level >= 0).
    bool has(const std::string& text, int level = -1) const;
    // Number of messages whose formatted text contains `part`.
    int count_containing(const std::string& part) const;
    void clear();
};

}  // namespace zef_test
