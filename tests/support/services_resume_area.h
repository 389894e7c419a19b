// Reading and writing the resume table's backing file directly, as another
// process of the machine would see or damage it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zef_test {

constexpr size_t kResumeAreaSize = 32008;
// The backing file holds the area and, behind it, the journal a new table is
// written through.
constexpr size_t kResumeFileSize = 65536;

#pragma pack(push, 1)
struct ResumeRecord {
    uint32_t pid;
    int32_t servername_hash;
    uint32_t id;
    int32_t position;
    int32_t file_index;
    uint32_t reserved;
    int64_t time;
};
#pragma pack(pop)
static_assert(sizeof(ResumeRecord) == 32, "a resume entry is 32 bytes");

struct ResumeArea {
    uint32_t version = 0;
    uint32_t used = 0;
    std::vector<ResumeRecord> entries;  // as many as `used` says, when it is sane
};

// "<shared data folder>/QMT/zefreader_share.mem".
std::string resume_area_path();
// The area's bytes as they are in the file now (shorter when the file is).
std::vector<uint8_t> resume_area_bytes();
ResumeArea resume_area_read();
// Writes the header and entries in place (the file is not replaced, so the
// library's open descriptors keep seeing it); the rest of the area is zeroed.
void resume_area_write(uint32_t version, uint32_t used, const std::vector<ResumeRecord>& entries);
// The library's clock for entry times (monotonic, nanoseconds).
int64_t resume_clock_now();

}  // namespace zef_test
