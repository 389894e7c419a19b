// Writing to the client: the output handle of a request is a file descriptor
// (a socket, a pipe, a file). A client that goes away must end the stream,
// never the process.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes all n bytes to fd. Returns n, or 0 when the client is gone (or the
// descriptor fails). SIGPIPE is never delivered for the write: sockets are
// written with MSG_NOSIGNAL, other descriptors with the signal blocked for
// the duration of the write and a SIGPIPE raised by it discarded.
int output_write(int fd, const void* bytes, size_t n);

// Writes `head` and then `body` (either may be empty) as one stream of
// bytes, with the same rules. Returns the total, or 0.
int output_write_parts(int fd, const void* head, size_t head_length, const void* body, size_t body_length);

// True when the client at fd has gone (the descriptor reports a hang-up or
// an error), without writing anything. A client that only stopped sending
// (half-closed) has not gone.
bool output_client_gone(int fd);

// Sleeps until the monotonic clock reaches deadline_ns (ns, as clock_nanos)
// or the client at fd goes away, whichever comes first; fd < 0 watches
// nothing. False when the client went away. The clock is read again after
// every wake-up, so neither signals nor the scheduler make it return early.
bool output_wait_until(int fd, int64_t deadline_ns);
