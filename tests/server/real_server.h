// A real web server for tests: lighttpd with mod_cgi on 127.0.0.1 and a free
// port, from a generated configuration, serving the CGI hosts; and running
// real clients (curl, ffmpeg) against it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace server_test {

// The path of an executable found in PATH (or given absolutely), or "".
std::string find_program(const std::string& name);

// Runs argv with stdout and stderr into the given files ("" = discard) and
// returns its exit status (-1 when it could not run or did not exit).
int run_program(const std::vector<std::string>& argv, const std::string& stdout_file = "",
                const std::string& stderr_file = "", int timeout_seconds = 60);

std::string read_file(const std::string& path);

class Lighttpd {
  public:
    Lighttpd() = default;
    ~Lighttpd() { stop(); }
    Lighttpd(const Lighttpd&) = delete;
    Lighttpd& operator=(const Lighttpd&) = delete;

    // Serves `folder`/docroot with the two CGI programs in its cgi-bin and
    // APPDATA passed to them. On failure returns false with the reason.
    bool start(const std::string& lighttpd, const std::string& folder, const std::string& appdata,
               const std::string& display_cgi, const std::string& variable_cgi, std::string& why);
    void stop();

    int port() const { return port_; }
    std::string url(const std::string& path) const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace server_test
