#include "platform/shared_area.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Grows the object to `size` when it is smaller; a larger one is left alone.
bool ensure_size(int fd, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (static_cast<size_t>(st.st_size) >= size) return true;
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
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

uint8_t* shared_area_map(SharedArea* area) {
    if (!area || !ensure_size(area->fd, area->size)) return nullptr;
    void* view = mmap(nullptr, area->size, PROT_READ | PROT_WRITE, MAP_SHARED, area->fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
}

void shared_area_unmap(SharedArea* area, uint8_t* view) {
    if (area && view) munmap(view, area->size);
}
