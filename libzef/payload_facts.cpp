// Facts read from payload bytes.
#include "payload_facts.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace libzef {

namespace {

int be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

bool is_start_of_frame(uint8_t marker) {
    // C0..CF are frame markers except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

// Walks the header segments up to the first frame header. Use *out only after true: a frame with
// zero components fills it and still returns false.
bool jpeg_frame_of(const uint8_t* p, size_t n, JpegFrame* out) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    size_t k = 2;
    // Four bytes must remain, since the marker and its length field are read before any further
    // check.
    while (k + 4 <= n) {
        if (p[k] != 0xFF) return false;
        uint8_t marker = p[k + 1];
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, so the second FF can start the real marker: FF FF C0 is read
            // next as FF C0.
            ++k;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            k += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan before any frame
        size_t length = static_cast<size_t>(be16(p + k + 2));
        // The length includes its own two bytes but not the marker. A segment of length 67 at k =
        // 2 puts the next marker at 71.
        if (length < 2 || k + 2 + length > n) return false;
        if (is_start_of_frame(marker)) {
            // precision, height, width, component count, then per component
            // id, sampling (h << 4 | v), table.
            if (length < 8 + 3) return false;
            const uint8_t* s = p + k + 4;
            out->height = be16(s + 1);
            out->width = be16(s + 3);
            out->components = s[5];
            // Only the first component's sampling is read; 0x21 gives 2 across and 1 down.
            out->h_sampling = s[7] >> 4;
            out->v_sampling = s[7] & 0x0F;
            return out->components >= 1;
        }
        k += 2 + length;
    }
    return false;
}

AVPixelFormat jpeg_pixel_format(const JpegFrame& f) {
    if (f.components == 1) return AV_PIX_FMT_GRAY8;
    if (f.components != 3) return AV_PIX_FMT_NONE;
    if (f.h_sampling == 2 && f.v_sampling == 2) return AV_PIX_FMT_YUVJ420P;
    if (f.h_sampling == 2 && f.v_sampling == 1) return AV_PIX_FMT_YUVJ422P;
    if (f.h_sampling == 1 && f.v_sampling == 1) return AV_PIX_FMT_YUVJ444P;
    return AV_PIX_FMT_NONE;
}

// Finds the first picture start code and returns the two type bits after it, 0 for intra and 1 for
// predicted; -1 when no code with a following byte exists.
int mpeg4_picture_type(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 4 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0xB6) return p[i + 4] >> 6;
    return -1;
}

bool mpeg4_starts_sequence(const uint8_t* p, size_t n) {
    return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB0;
}

// Asks for the four-byte block header and at least one data byte. It tests shape only, so other
// data can pass.
bool ima_block_shaped(const uint8_t* p, size_t n) { return n >= 5 && p[2] <= 88 && p[3] == 0; }

// The header holds one sample and each later byte two, for one channel: 64 bytes give 60 * 2 + 1 =
// 121.
int ima_samples_per_block(int bytes) { return bytes > 4 ? (bytes - 4) * 2 + 1 : 0; }

int nearest_standard_rate(double measured) {
    static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    int best = kRates[0];
    double best_distance = 1e300;
    for (int rate : kRates) {
        // Compares ratios, not differences: 18900 goes to 22050 although 16000 is nearer in hertz.
        // Ties keep the lower rate, and a measured value of zero leaves 8000.
        double distance = std::fabs(std::log(measured / rate));
        if (distance < best_distance) {
            best_distance = distance;
            best = rate;
        }
    }
    return best;
}

AVCodecID codec_of_raw_video(const uint8_t* p, size_t n) {
    static const struct {
        const char* format;
        AVCodecID codec;
    } kRawFormats[] = {
        {"h264", AV_CODEC_ID_H264}, {"hevc", AV_CODEC_ID_HEVC},   {"m4v", AV_CODEC_ID_MPEG4},
        {"h263", AV_CODEC_ID_H263}, {"mjpeg", AV_CODEC_ID_MJPEG}, {"jpeg_pipe", AV_CODEC_ID_MJPEG},
        {"mpegvideo", AV_CODEC_ID_MPEG2VIDEO},
    };
    // The 64 MiB limit bounds the padded copy and keeps n within the int of buf_size.
    if (n == 0 || n > (1u << 26)) return AV_CODEC_ID_NONE;
    // The probes read up to AVPROBE_PADDING_SIZE bytes past the end.
    std::vector<uint8_t> padded(n + AVPROBE_PADDING_SIZE, 0);
    std::memcpy(padded.data(), p, n);
    AVProbeData pd{};
    pd.filename = "";
    pd.buf = padded.data();
    pd.buf_size = static_cast<int>(n);
    int score = 0;
    // The 1 says the input is already open, which leaves out formats that do their own file work.
    const AVInputFormat* fmt = av_probe_input_format3(&pd, 1, &score);
    // A score no higher than the retry level means the probe wants more data, so it counts as
    // unknown.
    if (!fmt || score <= AVPROBE_SCORE_RETRY) return AV_CODEC_ID_NONE;
    for (const auto& raw : kRawFormats)
        if (std::strcmp(fmt->name, raw.format) == 0) return raw.codec;
    return AV_CODEC_ID_NONE;
}

}  // namespace libzef
