/*
 * Runs other programs as child processes for the tests, among them a lighttpd that serves the two
 * CGI programs on a loopback port. Both run_program and Lighttpd::start go through spawn, which
 * sends the child's output to files; the first waits for the child to end, the second for its port
 * to answer. The server's process id and port are kept in the object: start sets them, url builds
 * on the port and so is of use only once start has returned true, and stop ends the process and
 * clears the id.
 */
#include "real_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace server_test {

namespace {

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed before returning, so the port is not reserved. The result is 0 on failure.
int free_loopback_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A completed connect is enough to show that something listens; no request is sent.
bool port_answers(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Returns the child's id, which the caller must wait for, or -1. The first argument is used as a
// path and not looked up in PATH, so bare names have to go through find_program first. An empty
// file name sends that stream to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.empty() ? "/dev/null" : err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    // posix_spawn wants non-const pointers but does not write through them, and argv outlives the
    // call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

// A name with a slash is only checked, not searched for. Otherwise the first executable match
// wins, with PATH before the fixed folders, which help where PATH is unset or lacks the sbin
// folders. An empty result means not found.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/usr/bin:/sbin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Gives the exit status, or -1 when the program could not be started, ran out of time or was ended
// by a signal; the caller cannot tell these apart.
int run_program(const std::vector<std::string>& argv, const std::string& stdout_file, const std::string& stderr_file,
                int timeout_seconds) {
    pid_t pid = spawn(argv, stdout_file, stderr_file);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be waited for, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The folder must exist and be new to this call: symlink fails on a name that is already there, so
// links left by an earlier start make this one return false. On failure why holds the reason.
bool Lighttpd::start(const std::string& lighttpd, const std::string& folder, const std::string& appdata,
                     const std::string& display_cgi, const std::string& variable_cgi, std::string& why) {
    const std::string docroot = folder + "/docroot";
    mkdir(docroot.c_str(), 0755);
    mkdir((docroot + "/cgi-bin").c_str(), 0755);
    if (symlink(display_cgi.c_str(), (docroot + "/cgi-bin/zef-display.cgi").c_str()) != 0 ||
        symlink(variable_cgi.c_str(), (docroot + "/cgi-bin/zef-variable.cgi").c_str()) != 0) {
        why = "cannot link the CGI programs into " + docroot;
        return false;
    }
    // A port that was free a moment ago may be taken by the time lighttpd
    // binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each try takes a new port and writes the configuration again, since the port is part of
        // it.
        port_ = free_loopback_port();
        const std::string conf = folder + "/lighttpd.conf";
        std::ofstream c(conf, std::ios::trunc);
        c << "server.document-root = \"" << docroot << "\"\n"
          << "server.bind = \"127.0.0.1\"\n"
          << "server.port = " << port_ << "\n"
          << "server.modules = ( \"mod_setenv\", \"mod_cgi\" )\n"
          << "server.errorlog = \"" << folder << "/error.log\"\n"
          << "server.stream-response-body = 2\n"
          << "mimetype.assign = ( \".html\" => \"text/html\" )\n"
          << "setenv.add-environment = ( \"APPDATA\" => \"" << appdata << "\" )\n"
          << "cgi.assign = ( \".cgi\" => \"\" )\n";
        // Closed here so that the whole text is on file before lighttpd reads it.
        c.close();
        // -D keeps lighttpd in the foreground, so this id is the server itself and not a parent
        // that exits at once.
        pid_ = spawn({lighttpd, "-D", "-f", conf}, folder + "/lighttpd.out", folder + "/lighttpd.err");
        if (pid_ < 0) {
            why = "cannot start " + lighttpd;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child has ended, for instance because its port was taken, and has been
                // waited for. Clearing the id makes the stop below do nothing instead of
                // signalling an id that may belong to another process.
                pid_ = -1;
                break;
            }
            if (port_answers(port_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        why = "lighttpd did not come up: " + read_file(folder + "/lighttpd.err") + read_file(folder + "/error.log");
    }
    return false;
}

void Lighttpd::stop() {
    // Makes a second call harmless, and keeps kill from getting 0 or -1, which address whole
    // groups of processes.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    // Up to 300 waits of 10 ms give the server about 3 s to end by itself.
    for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop has already collected the child, waitpid returns -1 here and not 0, so SIGKILL
    // goes only to a server that is still running.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

// The path has to begin with a slash, as nothing is put between it and the port.
std::string Lighttpd::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace server_test
