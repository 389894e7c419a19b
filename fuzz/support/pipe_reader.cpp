/*
 * A thread collects the pipe's bytes until end of file; finish closes the write end, joins the
 * thread and only then reads the string.
 */
#include "support/pipe_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/fuzz_env.h"

namespace fuzz {

PipeReader::PipeReader() {
    require(pipe2(fds_, O_CLOEXEC) == 0, "a pipe can be made");
    drain_ = std::thread([this] {
        char chunk[65536];
        ssize_t n;
        while ((n = read(fds_[0], chunk, sizeof chunk)) > 0) bytes_.append(chunk, static_cast<size_t>(n));
    });
}

PipeReader::~PipeReader() {
    finish();
    if (fds_[0] >= 0) close(fds_[0]);
}

std::string PipeReader::finish() {
    if (fds_[1] >= 0) {
        close(fds_[1]);
        // The -1 lets the destructor call finish again without a second close.
        fds_[1] = -1;
    }
    if (drain_.joinable()) drain_.join();
    return bytes_;
}

}  // namespace fuzz
