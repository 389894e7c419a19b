/*
 * Builds a fixed set of recorder-style records in memory and writes them to disk through the
 * library's partition writer, then adds a JSON settings file that points at the result. Small
 * helpers make the payloads; picture() wraps the image ones in a header, while the audio and text
 * helpers return whole records. write_sample_recording lists them with their frame flags and
 * passes them through one FrameInfo, which is initialised, started, fed, finished and closed in
 * that order.
 */
#include "support/sample_recording.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "support/fuzz_env.h"
#include "zefreader.h"

namespace fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t TIME = 1600000000;
constexpr uint32_t FLAGS_JPEG = 0x20, FLAGS_MPEG4 = 0x40, FLAGS_AUDIO = 0x2;

// Copies raw memory, so headers go out in the host's layout and byte order. p must not point into
// out, because the insert may move its storage.
void append(Bytes& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Lays out header, four bytes of "txt" with its NUL, payload, zero padding, then the optional
// block. h.size counts the payload alone: an MPEG-4 payload of 125 bytes keeps size 125 and gets 3
// zeros, so the block starts on a multiple of four.
Bytes picture(int cam, int vid_format, uint32_t mode, const Bytes& payload, const char* alarm, const Bytes& block) {
    PicHeader h{};
    h.version = ZEF_PIC_VERSION;
    h.mode = mode;
    h.cam = cam;
    h.vid_format = vid_format;
    h.start_offset = 4;
    h.size = static_cast<int32_t>(payload.size());
    h.max_size = h.target_size = h.size;
    h.factor = 50;
    h.status = block.empty() ? 0 : 0x10800;
    h.session_time = TIME;
    // Exactly four characters are copied, without a NUL, unlike the snprintf fields.
    std::memcpy(h.res, "CIF ", 4);
    std::snprintf(h.title, sizeof h.title, "Camera %d", cam);
    std::snprintf(h.alarm, sizeof h.alarm, "%s", alarm);
    h.format.src_pixels = h.format.target_pixels = 64;
    h.format.src_lines = h.format.target_lines = 48;
    std::snprintf(h.locale, sizeof h.locale, "en_GB");
    h.utc_offset = 60;
    Bytes r;
    append(r, &h, sizeof h);
    append(r, "txt", 4);
    append(r, payload.data(), payload.size());
    while ((r.size() - sizeof h - 4) % 4) r.push_back(0);
    append(r, block.data(), block.size());
    return r;
}

Bytes jpeg_payload(uint8_t seed, const char* comment) {
    Bytes p = {0xFF, 0xD8};
    if (comment) {
        // The segment length counts its own two bytes, the text and the closing '#': "gate" gives
        // 4 + 3 = 7.
        const size_t n = std::strlen(comment) + 3;
        p.insert(p.end(), {0xFF, 0xFE, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        append(p, comment, std::strlen(comment));
        p.push_back('#');
    }
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0};
    append(p, sos, sizeof sos);
    // The remainder by 255 keeps each byte at 254 or below, so no 0xFF in the scan data can pass
    // for a marker.
    for (int i = 0; i < 300; ++i) p.push_back(static_cast<uint8_t>((seed + i * 13) % 255));
    p.insert(p.end(), {0xFF, 0xD9});
    return p;
}

Bytes bare_scan(uint8_t seed) {
    Bytes p;
    for (int i = 0; i < 200; ++i) p.push_back(static_cast<uint8_t>((seed + i * 7) % 255));
    return p;
}

Bytes mpeg4_payload(bool key) {
    // The top two bits after the B6 start code give the picture type: 0x10 is 0 (intra), 0x50 is 1
    // (predicted).
    Bytes p = {0x00, 0x00, 0x01, 0xB6, static_cast<uint8_t>(key ? 0x10 : 0x50)};
    for (int i = 0; i < 120; ++i) p.push_back(static_cast<uint8_t>(i * 3));
    return p;
}

Bytes bitmap_block() {
    const char pbm[] = "P4\nzone\n8 2\n\xAA\x55";
    const uint32_t n = sizeof pbm - 1;
    Bytes b;
    // The first word is the length of the whole block: 12 bytes of words plus 14 of bitmap text
    // and pixels make 26.
    const uint32_t words[] = {8 + 4 + n, 1, n};
    append(b, words, sizeof words);
    append(b, pbm, n);
    return b;
}

Bytes audio_block(int channel) {
    AudHeader h{};
    h.version = ZEF_AUD_VERSION;
    h.mode = 0x11;
    h.channel = channel;
    h.size = 64;
    h.session_time = TIME;
    Bytes r;
    append(r, &h, sizeof h);
    Bytes payload(64, 0x31);
    // Bytes 2 and 3 act as an IMA ADPCM step index (at most 88) and a reserved zero; the filler
    // 0x31 in byte 3 would break that shape.
    payload[2] = 10;
    payload[3] = 0;
    append(r, payload.data(), payload.size());
    return r;
}

Bytes text_record() {
    PicHeader h{};
    h.version = ZEF_PIC_VERSION_TEXT;
    h.cam = 1;
    h.vid_format = 0;
    const char text[] = "Door opened";
    // Includes the NUL, so 12 here, already a multiple of four.
    h.size = sizeof text;
    h.session_time = TIME;
    Bytes r;
    append(r, &h, sizeof h);
    append(r, text, sizeof text);
    while ((r.size() - sizeof h) % 4) r.push_back(0);
    return r;
}

}  // namespace

std::string write_sample_recording(const std::string& dir) {
    struct Item {
        Bytes bytes;
        uint32_t flags;
    };
    std::vector<Item> items;
    for (int round = 0; round < 3; ++round) {
        const uint8_t s = static_cast<uint8_t>(round * 40);
        items.push_back({picture(1, 0, 0, jpeg_payload(s, round == 1 ? "gate" : nullptr), "", {}), FLAGS_JPEG});
        items.push_back({picture(2, 1, 1, bare_scan(s), round == 2 ? "Motion" : "", {}), FLAGS_JPEG});
        items.push_back({picture(3, 3, 0, mpeg4_payload(true), "", {}), FLAGS_MPEG4});
        items.push_back({picture(3, 2, 0, mpeg4_payload(false), "", {}), FLAGS_MPEG4});
        items.push_back({picture(1, 0, 0, jpeg_payload(s + 1, nullptr), "", bitmap_block()), FLAGS_JPEG});
        items.push_back({audio_block(1), FLAGS_AUDIO});
        items.push_back({text_record(), FLAGS_JPEG});
    }
    const std::string base = dir + "/rec_000";
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, 0, nullptr);
    // With 8 records per file, the 21 items fill files of 8, 8 and 5.
    require(zefReader_initWritePartition(&info, base.c_str(), 8) == 1, "the sample recording can be started");
    for (Item& item : items) {
        // Points into the item without copying; items outlives the closing calls below, so the
        // pointer stays valid for them.
        info.buffer = item.bytes.data();
        info.buffer_size = static_cast<int32_t>(item.bytes.size());
        info.frame_flags = item.flags;
        require(zefReader_writePartition(&info) > 0, "every sample record is written");
    }
    require(zefReader_closeWritePartition(&info) == 1, "the sample recording is finished");
    zefReader_closeZefFile(&info);

    mkdir((dir + "/QMT").c_str(), 0700);
    const std::string settings = "{\"version\": 4, \"servers\": [{\"hostname\": \"127.0.0.1\", \"port\": 8080, "
                                 "\"zeffile\": \"" + base + ".zef\"}]}";
    require(write_file(dir + "/QMT/zefreader.json", reinterpret_cast<const uint8_t*>(settings.data()), settings.size()),
            "the settings file can be written");
    return base + ".zef";
}

}  // namespace fuzz
