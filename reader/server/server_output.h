// Writing to the client: the output handle of a request is a file descriptor
// (a socket, a pipe, a file). A client that goes away must end the stream,
// never the process.
#pragma once

#include <cstddef>

// Writes all n bytes to fd. Returns n, or 0 when the client is gone (or the
// descriptor fails). SIGPIPE is never delivered for the write: sockets are
// written with MSG_NOSIGNAL, other descriptors with the signal blocked for
// the duration of the write and a SIGPIPE raised by it discarded.
int output_write(int fd, const void* bytes, size_t n);
