// Writes a starting corpus for the file targets: small but complete ZEF
// files in each index layout, some with text, database and xml sections, made
// by the library's own writer. With a second folder, runs of numbered files
// joined as fuzz_file_list cuts them; with a third, the images of files whose
// writer stopped before it wrote the index (for fuzz_repair).
// Usage: make_seeds <folder> [<file-list folder> [<repair folder>]]
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture whose payload is a bare scan (mode bit 0) of payload_size bytes,
// or, with `jpeg_comment`, a JPEG with that comment segment.
Bytes picture(int cam, uint32_t time, int payload_size, const char* text, const char* jpeg_comment = nullptr) {
    Bytes payload;
    if (jpeg_comment) {
        const size_t n = std::strlen(jpeg_comment) + 1;
        payload = {0xFF, 0xD8, 0xFF, 0xFE, static_cast<uint8_t>((n + 2) >> 8), static_cast<uint8_t>(n + 2)};
        payload.insert(payload.end(), jpeg_comment, jpeg_comment + n);
        const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
        payload.insert(payload.end(), scan, scan + sizeof scan);
    }
    for (int i = 0; i < payload_size; ++i) payload.push_back(static_cast<uint8_t>(i * 7));
    if (jpeg_comment) payload.insert(payload.end(), {0xFF, 0xD9});
    PicHeader pic;
    std::memset(&pic, 0, sizeof pic);
    pic.version = ZEF_PIC_VERSION;
    pic.cam = cam;
    pic.vid_format = 0;
    pic.mode = jpeg_comment ? 0 : 1;
    pic.factor = 50;
    pic.start_offset = static_cast<uint32_t>(std::strlen(text) + 1);
    pic.size = static_cast<int32_t>(payload.size());
    pic.session_time = time;
    pic.format.target_pixels = 64;
    pic.format.target_lines = 48;
    Bytes r(sizeof pic);
    std::memcpy(r.data(), &pic, sizeof pic);
    r.insert(r.end(), text, text + pic.start_offset);
    r.insert(r.end(), payload.begin(), payload.end());
    while ((r.size() - sizeof pic - pic.start_offset) % 4) r.push_back(0);
    return r;
}

Bytes audio(int channel, uint32_t time) {
    AudHeader a;
    std::memset(&a, 0, sizeof a);
    a.version = ZEF_AUD_VERSION;
    a.mode = 7;
    a.channel = channel;
    a.size = 32;
    a.session_time = time;
    Bytes r(sizeof a);
    std::memcpy(r.data(), &a, sizeof a);
    r.resize(r.size() + 32, 0x55);
    return r;
}

Bytes layout(int cam, uint32_t time) {
    LayoutHeader l{ZEF_LAYOUT_MAGIC, cam, 8, time, 0};
    Bytes r(sizeof l);
    std::memcpy(r.data(), &l, sizeof l);
    r.resize(r.size() + 8, 0x11);
    return r;
}

bool write_seed(const std::string& base, int index_type, int sections) {
    PartitionContext* ctx = partition_write_initialise(base.c_str(), sections, 64, index_type);
    if (!ctx) return false;
    const uint32_t t0 = 1600000000;
    // Out of time order on purpose, so the load has to sort.
    partition_write_data(ctx, picture(1, t0 + 2, 40, "door").data(), 0, 0, 0, 0);  // zero-length record
    const Bytes records[] = {picture(2, t0 + 3, 40, "gate"), audio(1, t0 + 1), layout(3, t0),
                             picture(1, t0 + 5, 12, ""), picture(1, t0 + 6, 20, "short", "a longer comment")};
    const int types[] = {0, 4, 0, 1, 0};
    const int channels[] = {1, 0, 2, 0, 0};
    const uint32_t times[] = {t0 + 3, t0 + 1, t0, t0 + 5, t0 + 6};
    for (int i = 0; i < 5; ++i)
        partition_write_data(ctx, records[i].data(), static_cast<int>(records[i].size()), times[i], channels[i],
                             types[i]);
    partition_close_write(ctx);
    return true;
}

Bytes file_bytes(const std::string& path, size_t limit = SIZE_MAX) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t chunk[4096];
    size_t n;
    while (out.size() < limit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    if (out.size() > limit) out.resize(limit);
    return out;
}

bool save(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

// A run of `files` numbered files of a few records each, `gap` seconds
// apart, joined with the break fuzz_file_list cuts at (two leading bytes:
// no numbers skipped, open at the first file).
bool write_file_list_seed(const std::string& folder, const std::string& work, int files, uint32_t gap) {
    const std::string base = work + "/run";
    PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX, 3, IDX_64);
    if (!ctx) return false;
    const uint32_t t0 = 1600000000;
    for (int i = 0; i < 3 * files; ++i) {
        const uint32_t t = t0 + static_cast<uint32_t>(i / 3) * gap + static_cast<uint32_t>(i % 3);
        Bytes r = i % 3 == 2 ? audio(1, t) : picture(1 + i % 2, t, 24, i % 2 ? "" : "hall");
        partition_write_data(ctx, r.data(), static_cast<int>(r.size()), t, i % 3 == 2 ? 0 : i % 2, i % 3 == 2 ? 4 : 0);
    }
    partition_close_write(ctx);
    Bytes seed = {0, 0};
    static const char BREAK[] = "~ZEF-NEXT-FILE~";
    for (int i = 0; i < files; ++i) {
        char suffix[16];
        if (i == 0) std::snprintf(suffix, sizeof suffix, ".zef");
        else std::snprintf(suffix, sizeof suffix, "_%03d.zef", i);
        const std::string path = base + suffix;
        if (i > 0) seed.insert(seed.end(), BREAK, BREAK + sizeof BREAK - 1);
        Bytes b = file_bytes(path);
        seed.insert(seed.end(), b.begin(), b.end());
        std::remove(path.c_str());
    }
    return save(folder + "/run_" + std::to_string(files) + "_gap" + std::to_string(gap), seed);
}

// The file as it stands while its writer still has it open: records in the
// data section, no index yet; cut after the page that holds the last byte
// written, as a killed writer's pre-sized file is read up to there.
bool write_unfinished_seed(const std::string& folder, const std::string& work, int index_type, int records) {
    const std::string base = work + "/open" + std::to_string(index_type);
    PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX, 64, index_type);
    if (!ctx) return false;
    const uint32_t t0 = 1600000000;
    size_t end = 28 + 2 * 12 + 160;
    for (int i = 0; i < records; ++i) {
        Bytes r = i % 4 == 3 ? audio(1, t0 + i) : picture(1 + i % 3, t0 + i, 40 + 10 * i, i % 2 ? "gate" : "");
        if (partition_write_data(ctx, r.data(), static_cast<int>(r.size()), t0 + i, i % 4 == 3 ? 0 : i % 3, i % 4 == 3 ? 4 : 0) > 0)
            end += r.size();
    }
    Bytes image = file_bytes(base + ".zef", (end + 4095) / 4096 * 4096);
    partition_close_write(ctx);
    std::remove((base + ".zef").c_str());
    return !image.empty() && save(folder + "/unfinished_layout" + std::to_string(index_type) + "_" +
                                      std::to_string(records), image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <folder> [<file-list folder> [<repair folder>]]\n", argv[0]);
        return 2;
    }
    partition_set_size_mb(PARTITION_SIZE_MIN_MB);
    const int all = PARTITION_WANT_DATA | PARTITION_WANT_INDEX | PARTITION_WANT_TEXT | PARTITION_WANT_DATABASE |
                    PARTITION_WANT_XML;
    int written = 0;
    for (int type = IDX_STD; type <= IDX_64; ++type) {
        const std::string base = std::string(argv[1]) + "/seed_layout" + std::to_string(type);
        written += write_seed(base, type, PARTITION_WANT_DATA | PARTITION_WANT_INDEX);
        written += write_seed(base + "_sections", type, all);
    }
    if (argc >= 3) {
        const uint32_t gaps[] = {1, 60, 119, 120, 400};
        for (int files = 2; files <= 4; ++files)
            for (uint32_t gap : gaps) written += write_file_list_seed(argv[2], argv[1], files, gap);
    }
    if (argc >= 4) {
        for (int type = IDX_STD; type <= IDX_64; ++type) {
            written += write_unfinished_seed(argv[3], argv[1], type, 3);
            written += write_unfinished_seed(argv[3], argv[1], type, 9);
        }
    }
    std::printf("%d seed recordings written\n", written);
    return written ? 0 : 1;
}
