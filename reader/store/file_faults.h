// Faults on demand in the store's file layer, for tests: the n-th read,
// seek, write, resize, open or create can be made to fail, a write can be
// made short, and writes can be made to end at a chosen byte offset of the
// file (as a full disk or a file size limit ends them).
//
// Only the static archive the tests and benchmarks link (zefreader_static)
// has it: there file_io.cpp is compiled with ZEF_FILE_FAULTS and this unit
// is added. The shared library is built from a plain file_io.cpp, without a
// single check of it. Nothing is armed until a test arms it, so a program
// that never calls these functions sees the plain file layer.
//
// Use:
//     ZfFaultScope faults;                      // resets now and at the end of the scope
//     zf_faults_fail_call(ZfOp::write, 3);      // the third write from now fails (writes nothing)
//     zf_faults_short_write(1, 10);             // the next write writes 10 bytes only
//     zf_faults_writes_end_at(4096);            // no write gets past file offset 4096
//     ... run the code under test ...
//     EXPECT_EQ(zf_faults_calls(ZfOp::write), 5);
//
// A failing call sets errno (EIO, or ENOSPC for writes stopped at the end
// offset) and returns what the real call returns on failure. The counters and
// armed faults are process-wide and not synchronised: tests that use them
// run their file work on one thread.
#pragma once

#include <cstdint>

enum class ZfOp : int {
    open,    // zf_open
    read,    // zf_read, zf_read_split
    seek,    // zf_seek
    write,   // zf_write
    resize,  // zf_set_size, zf_reserve
    create,  // zf_create_filled
};
constexpr int ZF_OP_COUNT = 6;

// The n-th call of `op` from now (1: the next one) fails. May be armed for
// several calls.
void zf_faults_fail_call(ZfOp op, int n);
// The n-th write from now writes only the first `bytes` bytes it was given.
void zf_faults_short_write(int n, uint32_t bytes);
// From now on no write reaches past byte `offset` of its file: a write that
// would cross it writes the bytes before it, one that starts there fails.
void zf_faults_writes_end_at(uint64_t offset);
// Calls of `op` since the last reset, the failed ones included.
int zf_faults_calls(ZfOp op);
// Disarms everything and zeroes the counters.
void zf_faults_reset();

// Resets when made and when it goes out of scope.
struct ZfFaultScope {
    ZfFaultScope() { zf_faults_reset(); }
    ~ZfFaultScope() { zf_faults_reset(); }
    ZfFaultScope(const ZfFaultScope&) = delete;
    ZfFaultScope& operator=(const ZfFaultScope&) = delete;
};

// ---- used by file_io.cpp only -------------------------------------------------

// Counts a call of `op`; true when it is to fail.
bool zf_fault_due(ZfOp op);
// How many of the `count` bytes a write at file offset `position` may
// write: count when nothing is armed, less for a short write or at the end
// offset. Counts the write.
uint32_t zf_fault_write_allowance(uint64_t position, uint32_t count);
