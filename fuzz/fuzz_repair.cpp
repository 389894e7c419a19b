// The repair scan on arbitrary bytes as a ZEF file (seeded with finished
// files and with the images of files whose writer stopped before it wrote
// the index). When it recovers records, the copy it wrote must open, list
// exactly that many records, each readable whole, the report must add up,
// and a second repair of the copy must find nothing to repair.
#include <cstring>
#include <string>
#include <vector>

#include "store/partition.h"
#include "support/fuzz_env.h"
#include "zefreader.h"

namespace {

std::string g_path, g_copy, g_again;

int readable_entries(const std::string& path) {
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    if (!ctx) return -1;
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    for (int i = 0; i < n; ++i) {
        partition_set_position(ctx, i);
        uint32_t length = 0;
        if (partition_get_index_info(ctx, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr) < 0) n = -2;
        if (n < 0) break;
        std::vector<uint8_t> record(length ? length : 1);
        if (partition_read_entry(ctx, record.data(), static_cast<int>(record.size())) != static_cast<int>(length)) {
            n = -3;
            break;
        }
    }
    partition_close(ctx);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzz::env_init("repair");
    g_path = dir + "/damaged.zef";
    g_copy = dir + "/repaired.zef";
    g_again = dir + "/again.zef";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::remove(g_copy.c_str());
    std::remove(g_again.c_str());
    if (!fuzz::write_file(g_path, data, size)) return 0;

    ZefRepairReport examined;
    const int found = zefReader_repairPartition(g_path.c_str(), nullptr, &examined);
    ZefRepairReport report;
    std::memset(&report, 0x5A, sizeof report);
    const int recovered = zefReader_repairPartition(g_path.c_str(), g_copy.c_str(), &report);
    fuzz::require(recovered == found, "examining and repairing find the same records");
    fuzz::require(fuzz::read_file(g_path) == std::vector<uint8_t>(data, data + size), "the original is only read");
    if (recovered <= 0) {
        fuzz::require(fuzz::read_file(g_copy).empty(), "no copy unless records were recovered");
        return 0;
    }
    fuzz::require(report.pictures >= 0 && report.texts >= 0 && report.audio >= 0 && report.layouts >= 0,
                  "counts are counts");
    fuzz::require(report.pictures + report.texts + report.audio + report.layouts == recovered,
                  "the report adds up to the records recovered");
    fuzz::require(report.bytes_not_placed >= 0 && report.data_end <= static_cast<int64_t>(size),
                  "the report stays within the file");
    fuzz::require(readable_entries(g_copy) == recovered, "the copy lists every record recovered, each readable");
    ZefRepairReport second;
    fuzz::require(zefReader_repairPartition(g_copy.c_str(), g_again.c_str(), &second) == 0,
                  "a repaired copy needs no repair");
    return 0;
}
