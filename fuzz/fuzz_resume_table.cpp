// The shared resume table's area: its backing file holds whatever the
// fuzzer gives (any header, any entries, a journal marked pending with a
// sound or a broken checksum, a file cut short), then a series of records
// and look-ups runs over it, as the display requests of a CGI host make
// them. After every record the area is a table (version 5, a whole number of
// entries, 1 to 1000, the journal finished) and a look-up finds the latest
// record of each client this run recorded, whatever the area held before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/resume_table.h"
#include "support/fuzz_env.h"
#include "zefreader.h"

namespace {

constexpr size_t AREA_SIZE = 32008;
constexpr size_t JOURNAL_OFFSET = 32768;
constexpr size_t JOURNAL_IMAGE_OFFSET = JOURNAL_OFFSET + 16;
constexpr size_t FILE_SIZE = 65536;

std::string g_path;

uint64_t fnv1a(const uint8_t* p, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

void require_table(int entries) {
    const std::vector<uint8_t> file = fuzz::read_file(g_path);
    fuzz::require(file.size() >= FILE_SIZE, "the area keeps its size");
    fuzz::require(u32_at(file, 0) == 5, "a record leaves version 5");
    const uint32_t used = u32_at(file, 4);
    fuzz::require(used % 32 == 0 && used >= 32 && used <= 32000, "a record leaves whole entries");
    fuzz::require(static_cast<int>(used / 32) == entries, "a record reports the entries it left");
    fuzz::require(u32_at(file, JOURNAL_OFFSET + 4) == 0, "the journal is finished");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzz::env_init("resume");
    mkdir((dir + "/QMT").c_str(), 0700);
    g_path = dir + "/QMT/zefreader_share.mem";
    fuzz::require(zefReader_getSharedMemFile() != nullptr, "the area can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> area = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, FILE_SIZE));
    const uint8_t how = in.ConsumeIntegral<uint8_t>();
    if (how & 1) area.resize(FILE_SIZE, 0);  // else the file is cut short where the bytes end
    if ((how & 6) == 2 && area.size() >= FILE_SIZE) {
        // A writer that died after marking its journal pending, with a sound
        // checksum: the next access must finish its copy.
        const uint32_t magic = 0x4A52465Au, pending = 1;
        const uint64_t sum = fnv1a(area.data() + JOURNAL_IMAGE_OFFSET, AREA_SIZE);
        std::memcpy(&area[JOURNAL_OFFSET], &magic, 4);
        std::memcpy(&area[JOURNAL_OFFSET + 4], &pending, 4);
        std::memcpy(&area[JOURNAL_OFFSET + 8], &sum, 8);
    }
    if (std::getenv("ZEF_FUZZ_VERBOSE"))
        std::fprintf(stderr, "area of %zu bytes, how %u, version %u used %u\n", area.size(), how, u32_at(area, 0),
                     u32_at(area, 4));
    {
        // Written in place, as another process would: the library keeps its
        // descriptor of the same file.
        int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        fuzz::require(fd >= 0, "the area's file opens");
        fuzz::require(ftruncate(fd, static_cast<off_t>(area.size())) == 0, "the area's file takes its size");
        if (!area.empty()) fuzz::require(pwrite(fd, area.data(), area.size(), 0) == static_cast<ssize_t>(area.size()),
                                         "the area's bytes are written");
        close(fd);
    }

    std::map<std::pair<int32_t, uint32_t>, std::pair<int32_t, int32_t>> recorded;
    for (int op = 0; op < 12 && in.remaining_bytes() > 0; ++op) {
        const int32_t hash = in.ConsumeIntegralInRange<int32_t>(-2, 2);
        const uint32_t id = in.ConsumeIntegralInRange<uint32_t>(0, 3);
        if (in.ConsumeBool()) {
            const int32_t position = in.ConsumeIntegral<int32_t>(), file_index = in.ConsumeIntegral<int32_t>();
            const int n = resume_table_record(hash, id, position, file_index);
            if (std::getenv("ZEF_FUZZ_VERBOSE"))
                std::fprintf(stderr, "record %d/%u -> %d,%d: %d entries\n", hash, id, position, file_index, n);
            fuzz::require(n >= 1 && n <= 1000, "a record keeps 1 to 1000 entries");
            require_table(n);
            recorded[{hash, id}] = {position, file_index};
        } else {
            DisplaySettings s;
            zefReader_setDisplaySettingsDefaults(&s);
            s.servername_hash = hash;
            s.id = id;
            const bool found = resume_table_lookup(&s);
            if (std::getenv("ZEF_FUZZ_VERBOSE"))
                std::fprintf(stderr, "lookup %d/%u: %d -> %d,%d\n", hash, id, found, s.seek_position, s.file_index);
            auto it = recorded.find({hash, id});
            if (it != recorded.end()) {
                fuzz::require(found, "a client recorded in this run is found");
                fuzz::require(s.seek_position == it->second.first && s.file_index == it->second.second,
                              "the latest record of a client is found");
            } else if (!found) {
                fuzz::require(s.seek_position == -1 && s.file_index == -1, "a miss changes nothing");
            }
        }
    }
    return 0;
}
