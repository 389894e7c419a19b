// The seam through which the engine opens inputs and chooses muxers.
#include <cstdio>
#include <cstring>
#include <vector>

#include "format_guard.h"
#include "libzef.h"

namespace {

// The local file a url names, or null for a url of another protocol.
const char* local_path(const char* url) {
    if (std::strncmp(url, "file:", 5) == 0) return url + 5;
    const char* colon = std::strchr(url, ':');
    const char* slash = std::strchr(url, '/');
    if (colon && (!slash || colon < slash) && colon - url > 1) return nullptr;  // "http:", not "C:"
    return url;
}

// True when the demuxer's probe claims the file, from its first bytes and
// its name.
bool is_recording(const char* path) {
    std::vector<uint8_t> head(16 + AVPROBE_PADDING_SIZE, 0);
    size_t n = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        n = std::fread(head.data(), 1, 16, f);
        std::fclose(f);
    }
    AVProbeData pd{};
    pd.filename = path;
    pd.buf = head.data();
    pd.buf_size = static_cast<int>(n);
    return libzef_demuxer.read_probe(&pd) >= AVPROBE_SCORE_EXTENSION;
}

}  // namespace

int libzef_open_input(AVFormatContext** ctx, const char* url, AVDictionary** options) {
    const char* path = url ? local_path(url) : nullptr;
    if (path && is_recording(path)) return avformat_open_input(ctx, path, &libzef_demuxer, options);
    return avformat_open_input(ctx, url, nullptr, options);
}

const AVOutputFormat* libzef_guess_format(const char* short_name, const char* filename, const char* mime_type) {
    if (short_name && *short_name) {
        if (std::strcmp(short_name, libzef_muxer.name) == 0) return &libzef_muxer;
        if (const AVOutputFormat* named = av_guess_format(short_name, nullptr, nullptr)) return named;
    }
    if (filename && av_match_ext(filename, libzef_muxer.extensions)) return &libzef_muxer;
    return av_guess_format(short_name, filename, mime_type);
}
