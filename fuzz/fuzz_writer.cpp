// Records shaped by the fuzzer written through the library's exports
// (zefReader_initWritePartition, zefReader_writePartition with the buffer
// exactly as large as the record, zefReader_closeWritePartition), now and
// then with so few entries per file that the recording goes on in numbered
// files; then every file is read back with the partition reader. Every
// record whose write returned its length must be in exactly one file, byte
// for byte, and nothing else may be.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/partition.h"
#include "support/fuzz_env.h"
#include "support/record_maker.h"
#include "zefreader.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> recording_files(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strncmp(e->d_name, "rec", 3) == 0 && std::strstr(e->d_name, ".zef")) files.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return files;
}

// Every record of the file, as the partition reader reads it.
void read_back(const std::string& path, std::vector<Bytes>& out) {
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    fuzz::require(ctx != nullptr, "a file the writer finished opens");
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    for (int i = 0; i < n; ++i) {
        partition_set_position(ctx, i);
        uint32_t length = 0;
        fuzz::require(partition_get_index_info(ctx, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr) >= 0,
                      "every index entry the writer made decodes");
        Bytes record(length ? length : 1);
        int got = partition_read_entry(ctx, record.data(), static_cast<int>(record.size()));
        fuzz::require(got == static_cast<int>(length), "every indexed record reads whole");
        record.resize(length);
        out.push_back(record);
    }
    partition_close(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("writer");
    partition_set_size_mb(PARTITION_SIZE_MIN_MB);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::env_dir();
    fuzz::remove_files(dir, ".zef");
    FuzzedDataProvider in(data, size);
    // 64 entries hold every record of a run in one file (the default of
    // 100,000 would cost each run a 6 MiB index in memory); now and then
    // only a few, so the recording goes on in numbered files.
    const int max_entries = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(1, 6) : 64;
    std::vector<fuzz::MadeRecord> records = fuzz::make_records(in, 24);
    int closed = 0;
    std::vector<fuzz::WrittenRecord> written = fuzz::write_recording(dir + "/rec", records, max_entries, &closed);

    std::vector<Bytes> expected;
    for (const fuzz::WrittenRecord& w : written) {
        fuzz::require(w.result <= static_cast<int>(w.record->bytes.size()), "a write reports no more than its record");
        if (w.result > 0) expected.emplace_back(w.record->bytes.begin(), w.record->bytes.begin() + w.result);
    }
    fuzz::require(closed == 1 || written.empty(), "a recording on a sound disk finishes");

    std::vector<Bytes> found;
    for (const std::string& path : recording_files(dir)) read_back(path, found);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    if (found != expected) {
        std::fprintf(stderr, "written %zu records, read back %zu\n", expected.size(), found.size());
        for (const fuzz::WrittenRecord& w : written) {
            PicHeader h{};
            std::memcpy(&h, w.record->bytes.data(), std::min(sizeof h, w.record->bytes.size()));
            std::fprintf(stderr, "  write of %zu bytes: %d (version %08x status %x size %d text %u format %d flags %x)\n",
                         w.record->bytes.size(), w.result, h.version, h.status, h.size, h.start_offset, h.vid_format,
                         w.record->frame_flags);
        }
        for (const Bytes& b : found) std::fprintf(stderr, "  read back %zu bytes\n", b.size());
    }
    fuzz::require(found == expected, "the files hold exactly the records written");
    return 0;
}
