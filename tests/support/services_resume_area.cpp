/*
 * Reads and overwrites the resume table's area through the file itself, opening it by path on each
 * call. The area starts with a version and a count of used bytes, 4 bytes each, and packed 32-byte
 * records follow.
 */
#include "support/services_resume_area.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/appdata.h"

namespace zef_test {

std::string resume_area_path() { return shared_data_folder() + "/QMT/zefreader_share.mem"; }

std::vector<uint8_t> resume_area_bytes() {
    std::vector<uint8_t> bytes(kResumeAreaSize);
    int fd = open(resume_area_path().c_str(), O_RDONLY);
    if (fd < 0) return {};
    ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
    close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

ResumeArea resume_area_read() {
    ResumeArea a;
    std::vector<uint8_t> b = resume_area_bytes();
    if (b.size() < 8) return a;
    std::memcpy(&a.version, b.data(), 4);
    std::memcpy(&a.used, b.data() + 4, 4);
    // `used` counts bytes, so 64 means two records. A value that is no multiple of 32 or runs past
    // the bytes read leaves the entries empty, while version and used are still returned.
    if (a.used % sizeof(ResumeRecord) == 0 && a.used <= b.size() - 8) {
        a.entries.resize(a.used / sizeof(ResumeRecord));
        std::memcpy(a.entries.data(), b.data() + 8, a.used);
    }
    return a;
}

void resume_area_write(uint32_t version, uint32_t used, const std::vector<ResumeRecord>& entries) {
    std::vector<uint8_t> b(kResumeAreaSize, 0);
    std::memcpy(b.data(), &version, 4);
    std::memcpy(b.data() + 4, &used, 4);
    size_t bytes = entries.size() * sizeof(ResumeRecord);
    // At most 32000 bytes fit, which is 1000 records. `used` is stored as given, so a test can
    // make it disagree with the entries.
    if (bytes > b.size() - 8) bytes = b.size() - 8;
    if (bytes > 0) std::memcpy(b.data() + 8, entries.data(), bytes);
    ensure_folder(shared_data_folder() + "/QMT");
    // Without O_TRUNC the journal behind the area keeps its bytes.
    int fd = open(resume_area_path().c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return;
    ssize_t written = pwrite(fd, b.data(), b.size(), 0);
    (void)written;
    close(fd);
}

int64_t resume_clock_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace zef_test
