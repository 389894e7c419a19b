// Arbitrary bytes as a one-file recording, played through the frame loader
// the way a client does: forwards to the end, backwards to the start, then a
// few position and time seeks. The frame buffer is exactly as large as the
// size given to the library, so the address sanitizer flags any overrun of
// the in-place decoding (JPEG header rebuild, comment search, bitmap frames).
// Every delivered frame must lie inside the buffer, and so must its text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zefreader.h"

namespace {

constexpr int BUFFER_SIZE = 16384;
constexpr int MAX_LOADS = 256;

int format_and_drop(int, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return 0;
}

std::string g_dir;

std::string recording_path() { return g_dir + "/recording.zef"; }

void check_frame(const FrameInfo& info, int result) {
    const uint8_t* begin = info.buffer;
    const uint8_t* end = begin + BUFFER_SIZE;
    if (result > 0) {
        if (!info.data || info.data < begin || info.data > end) __builtin_trap();
        if (result > end - info.data) __builtin_trap();
    }
    if (info.text && *info.text) {
        const char* text = info.text;
        if (reinterpret_cast<const uint8_t*>(text) < begin || reinterpret_cast<const uint8_t*>(text) >= end)
            __builtin_trap();
        if (!std::memchr(text, 0, static_cast<size_t>(end - reinterpret_cast<const uint8_t*>(text))))
            __builtin_trap();
    }
}

// Loads until the recording ends (two failures in a row) or MAX_LOADS.
void play(FrameInfo& info, DisplaySettings& settings) {
    int failures = 0;
    for (int i = 0; i < MAX_LOADS && failures < 2; ++i) {
        int changed = 0;
        int result = zefReader_loadFrame(&info, &settings, &changed);
        check_frame(info, result);
        failures = result < 0 ? failures + 1 : 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zefReader_setLogCallback(format_and_drop);
    zefReader_setLogLevel(ZEF_LOG_DEBUG);
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zef_fuzz_loader_" + std::to_string(getpid());
    mkdir(g_dir.c_str(), 0700);
    // The library's shared data folder (settings, logs) stays in there too.
    setenv("APPDATA", g_dir.c_str(), 1);
    std::atexit([] {
        std::remove(recording_path().c_str());
        rmdir(g_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        FILE* f = std::fopen(recording_path().c_str(), "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[BUFFER_SIZE]);
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, BUFFER_SIZE, buffer.get());
    if (zefReader_loadZefFile(nullptr, recording_path().c_str(), -1, &info, 0) != 1) {
        zefReader_closeZefFile(&info);
        return 0;
    }
    DisplaySettings settings;
    zefReader_setDisplaySettingsDefaults(&settings);
    play(info, settings);

    settings.control = 0xFE;  // backwards
    play(info, settings);

    zefReader_setDisplaySettingsDefaults(&settings);
    const int positions[] = {0, 3, 1 << 20};
    for (int p : positions) {
        settings.seek_position = p;
        int result = zefReader_loadFrame(&info, &settings, nullptr);
        check_frame(info, result);
    }
    // A time seek to each end of what the file claims, and one in between.
    uint32_t first = 0, last = 0;
    if (size >= 16) {
        std::memcpy(&first, data + 8, 4);
        std::memcpy(&last, data + 12, 4);
    }
    const uint32_t times[] = {first, last, first / 2 + last / 2 + 1, 1};
    for (uint32_t t : times) {
        zefReader_setDisplaySettingsDefaults(&settings);
        settings.time = t;
        int result = zefReader_loadFrame(&info, &settings, nullptr);
        check_frame(info, result);
    }
    zefReader_closeZefFile(&info);
    return 0;
}
