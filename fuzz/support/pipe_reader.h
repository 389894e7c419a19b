// A pipe whose read end a thread drains while a request writes into the
// other end, as a web server reads a CGI program's output.
#pragma once

#include <string>
#include <thread>

namespace fuzz {

class PipeReader {
  public:
    PipeReader();
    ~PipeReader();
    int write_end() const { return fds_[1]; }
    // Closes the write end and returns everything that was written.
    std::string finish();

  private:
    int fds_[2] = {-1, -1};
    std::string bytes_;
    std::thread drain_;
};

}  // namespace fuzz
