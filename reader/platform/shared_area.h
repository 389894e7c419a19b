// A named memory area shared by every process of the machine, with an
// inter-process lock that the kernel releases when its holder dies.
//
// The area is a file mapped MAP_SHARED (the backing file), or, when that file
// cannot be opened, a POSIX shared-memory object. The lock is an flock() on
// the backing file, or, without one, on a second shared-memory object named
// for the lock. flock() locks belong to an open file description and vanish
// with the last descriptor of it, so a process killed while it holds the
// lock never blocks the others. Each process opens its own lock descriptor
// (a descriptor inherited across fork() would share the parent's lock), and
// threads of one process are kept apart by a mutex beside it, also made anew
// in each process (an inherited one may be held by a thread the child lacks).
//
// The area is read and written with pread/pwrite under the lock, never
// mapped: another process may cut the file short at any moment (a plain
// `truncate` takes no lock), and touching a mapping beyond the end of its
// file kills the process with SIGBUS. Read that way, a cut file reads as
// zeros past its end. The object's blocks are reserved for real when it is
// opened and whenever it is found shorter than its size, so that a write
// never meets a full disk halfway.
//
// Linux has no "temporary and hidden" file attribute; the backing file is an
// ordinary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SharedArea;

struct SharedAreaNames {
    std::string file_path;  // backing file, created when missing; "" for none
    std::string shm_name;   // the area without a backing file, e.g. "/ZefReader_SharedMem"
    std::string lock_name;  // the lock without a backing file, e.g. "/ZefReader_SharedMem_Mutex"
};

// Opens the area of `size` bytes (zero-filled when new); null when neither
// the backing file nor the shared-memory object can be had, or when the
// space for the area cannot be reserved (a full disk).
SharedArea* shared_area_open(const SharedAreaNames& names, size_t size);
// Closes the area's descriptors and frees the object (no other process is
// affected; the area itself persists).
void shared_area_close(SharedArea* area);
// True when the area lives in its backing file.
bool shared_area_is_file_backed(const SharedArea* area);

// Opens this process's lock descriptor when it has none yet; false on failure.
bool shared_area_prepare_lock(SharedArea* area);
// Waits without a time limit for the lock; false when waiting failed.
bool shared_area_lock(SharedArea* area);
void shared_area_unlock(SharedArea* area);

// With the lock held: reserves the area's space again should someone have
// cut the object short. False when that space cannot be had.
bool shared_area_ensure_size(SharedArea* area);
// Reads n bytes at offset into out; bytes beyond the object's end read as
// zero. False on a read error.
bool shared_area_read(SharedArea* area, size_t offset, void* out, size_t n);
// Writes n bytes at offset. False unless every byte was written.
bool shared_area_write(SharedArea* area, size_t offset, const void* bytes, size_t n);
