// The store's file layer: every file access of the recording store goes
// through these few calls, so the reader and writer stay free of platform
// details. Positions and sizes are unsigned 32-bit values: a ZEF file never
// reaches 4 GiB.
#pragma once

#include <cstdint>

struct ZefFile;  // an open file

// Mode "r"/"rb": read, the file must exist. "w"/"wb": write, created when
// missing, never truncated. "wx"/"wbx": write a file made anew, failing when
// the name exists (also as a link). Any other mode fails. Null on failure.
ZefFile* zf_open(const char* name, const char* mode);
// Reads until count bytes arrived, a read fails or end of file; bytes read.
uint32_t zf_read(void* buffer, uint32_t count, ZefFile* f);
// Reads like zf_read, the first `first_count` bytes to `first` and the next
// `second_count` to `second`, with one system call where the system allows:
// a record can so be read around a gap left in the caller's buffer.
uint32_t zf_read_split(void* first, uint32_t first_count, void* second, uint32_t second_count, ZefFile* f);
// One write; bytes written.
uint32_t zf_write(const void* buffer, uint32_t count, ZefFile* f);
// whence 0 start, 1 current, 2 end: 0 on success, 1 on failure.
int zf_seek(ZefFile* f, uint32_t position, int whence);
// Current position, low 32 bits.
uint32_t zf_tell(ZefFile* f);
// Moves to size and cuts or extends the file there: 0 on success.
int zf_set_size(ZefFile* f, uint32_t size);
// Size in bytes, low 32 bits.
uint32_t zf_file_size(ZefFile* f);
// Makes sure the file's first `size` bytes have their blocks on disk, so
// that writing them cannot fail for want of space (a file reused from before
// may be sparse). Contents and size are unchanged where they exist. 0 on
// success, also where the file system cannot reserve; 1 when the space
// cannot be had.
int zf_reserve(ZefFile* f, uint32_t size);
// Creates the file anew (replacing one of that name) holding size zero
// bytes; returns size (0 on failure).
uint32_t zf_create_filled(const char* name, uint32_t size);
void zf_close(ZefFile* f);
// Size in bytes, all 64 bits: for checking sizes read from a file.
uint64_t zf_file_size64(ZefFile* f);
// Flushes what was written to the disk: 0 on success.
int zf_sync(ZefFile* f);
