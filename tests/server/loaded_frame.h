// A frame as the loader leaves it in a FrameInfo, made in memory: the record
// at the start of a buffer of the stream loop's size, `data` at its payload.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "support/frame_records.h"
#include "zefreader.h"

namespace server_test {

constexpr uint32_t FLAGS_VIDEO = 0x20;
constexpr uint32_t FLAGS_AUDIO = 0x2;
constexpr uint32_t FLAGS_OTHER = 0x100;

// The info points into the buffer, so the frame lives only as long as this object, and the buffer
// must not be resized after construction.
struct LoadedFrame {
    std::vector<uint8_t> buffer;
    FrameInfo info{};

    explicit LoadedFrame(const zef_test::VideoSpec& recipe, size_t buffer_size = 0x20000, uint32_t flags = FLAGS_VIDEO) {
        zef_test::Bytes record = zef_test::make_video_record(recipe);
        // A buffer smaller than the record grows to fit it. The rest is filled with 0xCC so that
        // bytes read past the record do not pass for zeros.
        buffer.assign(buffer_size > record.size() ? buffer_size : record.size(), 0xCC);
        std::memcpy(buffer.data(), record.data(), record.size());
        info.buffer = buffer.data();
        info.buffer_size = static_cast<int32_t>(buffer.size());
        // The payload follows the header and the text block; a false size in the header does not
        // move it.
        info.data = buffer.data() + sizeof(PicHeader) + recipe.text_block.size();
        info.stream_id = recipe.cam;
        info.frame_flags = flags;
        info.image_time = recipe.session_time;
        info.image_ms = static_cast<int32_t>(recipe.milliseconds);
    }
    // A copy's info would still point into the buffer of the object it was copied from.
    LoadedFrame(const LoadedFrame&) = delete;
    LoadedFrame& operator=(const LoadedFrame&) = delete;

    // Reads the header as it stands now, so changes made by zefReader_createFrame are seen.
    PicHeader pic() const {
        PicHeader p;
        std::memcpy(&p, buffer.data(), sizeof p);
        return p;
    }
};

inline zef_test::VideoSpec video(int cam, int vid_format, zef_test::Bytes payload) {
    zef_test::VideoSpec recipe;
    recipe.cam = cam;
    recipe.vid_format = vid_format;
    recipe.payload = std::move(payload);
    return recipe;
}

inline std::string as_text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

inline DisplaySettings defaults() {
    DisplaySettings s;
    std::memset(&s, 0, sizeof s);
    zefReader_setDisplaySettingsDefaults(&s);
    return s;
}

// Steps of 13 modulo 256, so shifted bytes are noticed: seed 1 gives 1, 14, 27.
inline zef_test::Bytes payload_of(size_t n, uint8_t seed) {
    zef_test::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

inline uint32_t be32(const uint8_t* p) {
    // The casts come first because a byte of 0x80 or more, promoted to int, would overflow when
    // shifted by 24.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

const std::string PUSH_BOUNDARY = "0plm(Ketmo-Connected:Server-Push:Boundary-String)1qaz";

}  // namespace server_test
