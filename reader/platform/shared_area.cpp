#include "platform/shared_area.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>  // shm_open
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

struct SharedArea {
    SharedAreaNames names;
    size_t size = 0;
    int fd = -1;            // the area's object
    bool file_backed = false;
    int lock_fd = -1;       // this process's lock descriptor
    pid_t lock_pid = 0;     // the process that opened lock_fd
    // flock() does not separate the threads of one process; this does. A
    // child of fork() gets a new one: the copy it inherited may be locked by
    // a thread that does not exist in the child.
    std::mutex* threads = nullptr;
};

namespace {

constexpr mode_t SHARED_MODE = 0666;  // every program of the machine may use it

// Reserves the object's first `size` bytes on disk (or in memory for a
// shared-memory object), growing it when it is smaller; a larger one keeps
// its length. A hole would be filled only when touched, and with no space
// left that write (or, in a mapping, that access) fails halfway.
bool ensure_size(int fd, size_t size) {
    int rc;
    do {
        rc = posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (rc == EINTR);
    return rc == 0;
}

int open_file(const std::string& path) {
    if (path.empty()) return -1;
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, SHARED_MODE);
}

int open_shm(const std::string& name) {
    if (name.empty()) return -1;
    return shm_open(name.c_str(), O_RDWR | O_CREAT, SHARED_MODE);
}

}  // namespace

SharedArea* shared_area_open(const SharedAreaNames& names, size_t size) {
    bool file_backed = true;
    int fd = open_file(names.file_path);
    if (fd < 0) {
        file_backed = false;
        fd = open_shm(names.shm_name);
    }
    if (fd < 0) return nullptr;
    if (!ensure_size(fd, size)) {
        close(fd);
        return nullptr;
    }
    SharedArea* area = new (std::nothrow) SharedArea();
    if (!area) {
        close(fd);
        return nullptr;
    }
    area->names = names;
    area->size = size;
    area->fd = fd;
    area->file_backed = file_backed;
    return area;
}

void shared_area_close(SharedArea* area) {
    if (!area) return;
    if (area->lock_fd >= 0) close(area->lock_fd);
    if (area->fd >= 0) close(area->fd);
    delete area->threads;
    delete area;
}

bool shared_area_is_file_backed(const SharedArea* area) { return area && area->file_backed; }

bool shared_area_prepare_lock(SharedArea* area) {
    if (!area) return false;
    pid_t self = getpid();
    if (area->lock_pid != self || !area->threads) {
        // First use in this process. A descriptor from before a fork()
        // shares its lock with the parent: closing our copy leaves the
        // parent's lock alone. An inherited mutex is left behind as it is.
        if (area->lock_fd >= 0) close(area->lock_fd);
        area->lock_fd = -1;
        area->threads = new (std::nothrow) std::mutex();
        if (!area->threads) return false;
        area->lock_pid = self;
    }
    if (area->lock_fd < 0)
        area->lock_fd = area->file_backed ? open_file(area->names.file_path) : open_shm(area->names.lock_name);
    return area->lock_fd >= 0;
}

bool shared_area_lock(SharedArea* area) {
    if (!area || area->lock_fd < 0 || !area->threads) return false;
    area->threads->lock();
    int rc;
    do {
        rc = flock(area->lock_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        area->threads->unlock();
        return false;
    }
    return true;
}

void shared_area_unlock(SharedArea* area) {
    if (!area) return;
    flock(area->lock_fd, LOCK_UN);
    area->threads->unlock();
}

bool shared_area_ensure_size(SharedArea* area) {
    if (!area) return false;
    struct stat st;
    if (fstat(area->fd, &st) != 0) return false;
    if (st.st_size >= static_cast<off_t>(area->size)) return true;
    return ensure_size(area->fd, area->size);
}

bool shared_area_read(SharedArea* area, size_t offset, void* out, size_t n) {
    if (!area || !out || offset > area->size || n > area->size - offset) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(area->fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;  // cut short by someone: the rest reads as zero
        done += static_cast<size_t>(r);
    }
    std::memset(p + done, 0, n - done);
    return true;
}

bool shared_area_write(SharedArea* area, size_t offset, const void* bytes, size_t n) {
    if (!area || !bytes || offset > area->size || n > area->size - offset) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(area->fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}
