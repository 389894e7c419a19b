/*
 * Makes, alters and clears away the recordings that the benchmarks measure. A recording is one
 * synthetic record, restamped and handed to the partition writer again and again; the writer's own
 * file count then tells which names to return. Removal rebuilds the same names from the base, so
 * both must be given the same one. Index reversal edits a finished file in place, so it belongs
 * after write_recording has closed it.
 */
#include "support/store_bench_files.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

namespace store_bench {

namespace {

// A nonzero result from remove() ends the nftw walk early.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

struct TempDir {
    std::string path;
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zefbench.XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        path = tmpl;
    }
    // FTW_DEPTH visits a folder's contents before the folder, which remove() can delete only when
    // empty; FTW_PHYS keeps the walk from following symbolic links out of the tree.
    ~TempDir() { ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }
};

}  // namespace

const std::string& temp_dir() {
    static TempDir dir;
    return dir.path;
}

// The size must cover at least the header and the text, because both are copied in unconditionally
// and the payload size is what remains.
std::vector<uint8_t> video_record(uint32_t size, uint32_t time, uint32_t ms) {
    static const char text[] = "FrameNum: 00000001";
    PicHeader pic{};
    pic.version = ZEF_PIC_VERSION;
    pic.cam = 1;
    pic.vid_format = 0;
    // sizeof counts the closing NUL, so the payload starts 19 bytes after the header.
    pic.start_offset = sizeof text;
    pic.size = static_cast<int32_t>(size - sizeof pic - sizeof text);
    pic.session_time = time;
    pic.milliseconds = ms;
    std::vector<uint8_t> r(size, 0x5A);
    std::memcpy(r.data(), &pic, sizeof pic);
    std::memcpy(r.data() + sizeof pic, text, sizeof text);
    return r;
}

std::vector<std::string> write_recording(const std::string& base, int count, uint32_t record_size, int max_entries) {
    PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX,
                                                       max_entries, IDX_64);
    if (!ctx) throw std::runtime_error("cannot write " + base);
    std::vector<uint8_t> r = video_record(record_size, 1600000000, 0);
    for (int i = 0; i < count; ++i) {
        // Stamps advance as at 25 records per second, 40 ms apart: record 26 gets 1600000001 s and
        // 40 ms.
        const uint32_t time = 1600000000u + static_cast<uint32_t>(i / 25);
        const uint32_t ms = static_cast<uint32_t>(i % 25) * 40;
        std::memcpy(&r[44], &time, 4);
        std::memcpy(&r[48], &ms, 4);
        partition_write_data(ctx, r.data(), static_cast<int>(r.size()), time, 0, 0);
    }
    // Taken before the close, after which ctx is no longer used.
    const int files = ctx->file_no + 1;
    partition_close_write(ctx);
    std::vector<std::string> names;
    for (int n = 0; n < files; ++n) names.push_back(partition_file_name(base, n));
    return names;
}

void reverse_stored_index(const std::string& path) {
    reverse_stored_index_blocks(path, 0);
}

void reverse_stored_index_blocks(const std::string& path, size_t block) {
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    SectionEntry table[2];
    IndexHeader ih;
    if (::pread(fd, table, sizeof table, sizeof(FileHeader)) != sizeof table ||
        ::pread(fd, &ih, sizeof ih, table[1].offset) != sizeof ih)
        throw std::runtime_error("bad file " + path);
    const size_t es = static_cast<size_t>(ih.entry_size), n = static_cast<size_t>(ih.n_entries);
    std::vector<uint8_t> entries(n * es), reversed(n * es);
    const off_t at = table[1].offset + static_cast<off_t>(sizeof ih);
    if (::pread(fd, entries.data(), entries.size(), at) != static_cast<ssize_t>(entries.size()))
        throw std::runtime_error("short index " + path);
    // With an empty index block stays 0, but the loop below then never runs, so the zero step does
    // no harm.
    if (block == 0) block = n;
    for (size_t start = 0; start < n; start += block) {
        const size_t end = std::min(n, start + block);
        // Five entries in blocks of 2 come out as 1 0 3 2 4; the short last block is reversed
        // within itself.
        for (size_t i = start; i < end; ++i) std::memcpy(&reversed[i * es], &entries[(end - 1 - (i - start)) * es], es);
    }
    if (::pwrite(fd, reversed.data(), reversed.size(), at) != static_cast<ssize_t>(reversed.size()))
        throw std::runtime_error("cannot rewrite " + path);
    ::close(fd);
}

void remove_recording(const std::string& base) {
    // The first name that cannot be unlinked ends the loop, so files numbered after a gap stay.
    for (int n = 0;; ++n)
        if (::unlink(partition_file_name(base, n).c_str()) != 0) break;
}

uint64_t file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace store_bench
