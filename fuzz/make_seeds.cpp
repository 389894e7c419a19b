// Writes a starting corpus for fuzz_partition: small but complete ZEF files
// in each index layout, some with text, database and xml sections, made by
// the library's own writer. Usage: make_seeds <folder>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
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
    std::printf("%d seed recordings written\n", written);
    return written ? 0 : 1;
}
