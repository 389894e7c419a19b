// The store's file layer over POSIX descriptors. Files are opened without
// locks, so several readers (and a reader beside the writer) share them.
//
// Compiled twice: plain for the shared library, and with ZEF_FILE_FAULTS for
// the static archive of the tests, where every call first asks the fault
// seam (store/file_faults.h) whether it is to fail.
#include "store/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <new>

#ifdef ZEF_FILE_FAULTS
#include "store/file_faults.h"
#define ZF_FAULT_DUE(op) zf_fault_due(op)
#else
#define ZF_FAULT_DUE(op) false
#endif

struct ZefFile {
    int fd;
};

ZefFile* zf_open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    int flags;
    if (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0)
        flags = O_RDONLY;
    else if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wb") == 0)
        flags = O_WRONLY | O_CREAT;  // never truncated: the writer reuses pre-sized files
    else if (std::strcmp(mode, "wx") == 0 || std::strcmp(mode, "wbx") == 0)
        flags = O_WRONLY | O_CREAT | O_EXCL;  // a new file only: nothing of that name, not even a link
    else
        return nullptr;
    if (ZF_FAULT_DUE(ZfOp::open)) return nullptr;
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    ZefFile* f = new (std::nothrow) ZefFile{fd};
    if (!f) ::close(fd);
    return f;
}

uint32_t zf_read(void* buffer, uint32_t count, ZefFile* f) {
    if (!f || !buffer) return 0;
    if (ZF_FAULT_DUE(ZfOp::read)) return 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t zf_read_split(void* first, uint32_t first_count, void* second, uint32_t second_count, ZefFile* f) {
    if (!f || (!first && first_count) || (!second && second_count)) return 0;
    if (ZF_FAULT_DUE(ZfOp::read)) return 0;
    iovec parts[2] = {{first, first_count}, {second, second_count}};
    const uint64_t total = static_cast<uint64_t>(first_count) + second_count;
    uint64_t done = 0;
    while (done < total) {
        // Skip what already arrived, in whichever part it lies.
        iovec rest[2];
        int n_rest = 0;
        uint64_t skip = done;
        for (const iovec& part : parts) {
            if (skip >= part.iov_len) {
                skip -= part.iov_len;
                continue;
            }
            rest[n_rest++] = {static_cast<uint8_t*>(part.iov_base) + skip, part.iov_len - skip};
            skip = 0;
        }
        const ssize_t n = ::readv(f->fd, rest, n_rest);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<uint32_t>(done);
}

uint32_t zf_write(const void* buffer, uint32_t count, ZefFile* f) {
    if (!f || (!buffer && count)) return 0;
#ifdef ZEF_FILE_FAULTS
    {
        const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
        const uint32_t allowed = zf_fault_write_allowance(at < 0 ? 0 : static_cast<uint64_t>(at), count);
        if (allowed == 0 && count > 0) return 0;
        count = allowed;
    }
#endif
    ssize_t n;
    do {
        n = ::write(f->fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

int zf_seek(ZefFile* f, uint32_t position, int whence) {
    if (!f) return 1;
    int how;
    switch (whence) {
        case 0: how = SEEK_SET; break;
        case 1: how = SEEK_CUR; break;
        case 2: how = SEEK_END; break;
        default: return 1;
    }
    if (ZF_FAULT_DUE(ZfOp::seek)) return 1;
    return ::lseek(f->fd, static_cast<off_t>(position), how) < 0 ? 1 : 0;
}

uint32_t zf_tell(ZefFile* f) {
    if (!f) return 0;
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

int zf_set_size(ZefFile* f, uint32_t size) {
    if (!f) return 1;
    if (ZF_FAULT_DUE(ZfOp::resize)) return 1;
    if (::lseek(f->fd, static_cast<off_t>(size), SEEK_SET) < 0) return 1;
    int rc;
    do {
        rc = ::ftruncate(f->fd, static_cast<off_t>(size));
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? 1 : 0;
}

uint64_t zf_file_size64(ZefFile* f) {
    struct stat st;
    if (!f || ::fstat(f->fd, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint32_t zf_file_size(ZefFile* f) { return static_cast<uint32_t>(zf_file_size64(f)); }

int zf_reserve(ZefFile* f, uint32_t size) {
    if (!f) return 1;
    if (ZF_FAULT_DUE(ZfOp::resize)) return 1;
    if (size == 0) return 0;
    int rc;
    do {
        rc = ::posix_fallocate(f->fd, 0, static_cast<off_t>(size));
    } while (rc == EINTR);
    // A file system that cannot reserve blocks gives no promise either way;
    // the writer then learns of a full disk from the writes themselves.
    if (rc == EOPNOTSUPP || rc == EINVAL) return 0;
    if (rc != 0) errno = rc;
    return rc == 0 ? 0 : 1;
}

uint32_t zf_create_filled(const char* name, uint32_t size) {
    if (!name) return 0;
    if (ZF_FAULT_DUE(ZfOp::create)) return 0;
    ::unlink(name);  // a reader holding the old file keeps its own copy
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    // Reserving the blocks gives the same S zero bytes as writing them, and
    // makes a full disk show here rather than in the middle of a recording.
    int rc = size ? ::posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
    if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
    if (::close(fd) != 0 && rc == 0) rc = EIO;
    if (rc != 0) {
        ::unlink(name);
        return 0;
    }
    return size;
}

int zf_sync(ZefFile* f) {
    if (!f) return 1;
    int rc;
    do {
        rc = ::fsync(f->fd);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? 1 : 0;
}

void zf_close(ZefFile* f) {
    if (!f) return;
    ::close(f->fd);
    delete f;
}
