// Arbitrary bytes as a ZEF file: open it with the partition reader, then walk
// the index, decoding every entry and reading its record into a buffer that
// is exactly as large as the capacity passed (so any overrun is caught by the
// address sanitizer). The reader must refuse or read, never crash, and never
// report more bytes than it was allowed to write.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "store/partition.h"
#include "zefreader.h"

namespace {

// Formats every message, so that a format whose arguments do not match is
// caught too, but writes nothing.
int format_and_drop(int, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return 0;
}

const std::string& input_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/zef_fuzz_" + std::to_string(getpid()) + ".zef";
    }();
    return path;
}

void read_record(PartitionContext* ctx, int capacity) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity > 0 ? capacity : 1]);
    int n = partition_read_entry(ctx, buffer.get(), capacity);
    if (n > capacity) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zefReader_setLogCallback(format_and_drop);
    zefReader_setLogLevel(ZEF_LOG_DEBUG);
    // Made before the exit handler is registered, so it outlives the handler.
    input_path();
    std::atexit([] { std::remove(input_path().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        FILE* f = std::fopen(input_path().c_str(), "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    PartitionContext* ctx = partition_open(input_path().c_str(), 0);
    if (!ctx) return 0;

    int n_entries = 0;
    uint8_t* index_data = nullptr;
    partition_get_position(ctx, &index_data, &n_entries);
    // Reads before any move, and at both ends of the index and just outside.
    read_record(ctx, 64);
    const int last = n_entries < 512 ? n_entries : 512;
    for (int i = -1; i <= last; ++i) {
        const bool inside = i >= 0 && i < n_entries;
        partition_set_position(ctx, i);
        if (inside) {
            int channel = 0, ms = 0;
            uint32_t length = 0, time = 0, flags = 0;
            uint8_t text[64];
            for (int copy_mode = 0; copy_mode <= 2; ++copy_mode)
                partition_get_index_info(ctx, copy_mode, &channel, &length, &time, &ms, &flags, text);
            partition_get_index_info(ctx, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        // The out-of-range positions must be refused by the read itself.
        read_record(ctx, 1 + (i & 0xFF));
        if (inside) read_record(ctx, 4096);
    }
    partition_set_position(ctx, 0);
    read_record(ctx, 0);
    partition_close(ctx);
    return 0;
}
