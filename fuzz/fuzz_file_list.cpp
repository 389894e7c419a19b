// A recording of several files: the fuzzer's bytes are cut at every
// FILE_BREAK into numbered files (rec_001.zef, rec_002.zef, ..., a number
// skipped where the first byte's bits say), so that the file list, the
// 119-second rule between files and the loader's file changes are reached.
// The recording is opened at one of its files, played forwards across the
// files and backwards, sought by position and by time and reopened at each
// file of its list. Every frame must lie in the buffer, and every list name
// must be one of the files made.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/fuzz_env.h"
#include "zefreader.h"

namespace {

constexpr char FILE_BREAK[] = "~ZEF-NEXT-FILE~";
constexpr int BUFFER_SIZE = 1 << 16;
constexpr int MAX_FILES = 6;
constexpr int MAX_LOADS = 200;

std::set<std::string> g_made;

void check_frame(const FrameInfo& info, int result, const uint8_t* buffer) {
    if (result > 0) {
        fuzz::require(info.data >= buffer && info.data <= buffer + BUFFER_SIZE, "a payload lies in the buffer");
        fuzz::require(result <= buffer + BUFFER_SIZE - info.data, "a payload ends in the buffer");
    }
    if (info.text && *info.text) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(info.text);
        fuzz::require(t >= buffer && t < buffer + BUFFER_SIZE, "a text lies in the buffer");
        fuzz::require(std::memchr(t, 0, static_cast<size_t>(buffer + BUFFER_SIZE - t)) != nullptr,
                      "a text ends in the buffer");
    }
}

void check_list(const FrameInfo& info) {
    char** files = nullptr;
    const int n = zefReader_getFilelist(&info, &files);
    fuzz::require(n >= 0 && n <= MAX_FILES, "the list holds only files of the recording");
    for (int i = 0; i < n; ++i) {
        fuzz::require(files && files[i] && g_made.count(files[i]) == 1, "every listed name is a file made");
        for (int j = 0; j < i; ++j) fuzz::require(std::strcmp(files[i], files[j]) != 0, "a file is listed once");
    }
}

// Loads until the recording ends in the play direction.
void play(FrameInfo& info, DisplaySettings& s, const uint8_t* buffer) {
    int failures = 0;
    for (int i = 0; i < MAX_LOADS && failures < 2; ++i) {
        int changed = 0;
        const int r = zefReader_loadFrame(&info, &s, &changed);
        check_frame(info, r, buffer);
        if (changed) check_list(info);
        failures = r < 0 ? failures + 1 : 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("file_list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string& dir = fuzz::env_dir();
    fuzz::remove_files(dir, ".zef");
    g_made.clear();
    const uint8_t gaps = data[0], start = data[1];
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::string> paths;
    size_t from = 0;
    int number = 0;
    while (static_cast<int>(paths.size()) < MAX_FILES) {
        size_t cut = bytes.find(FILE_BREAK, from);
        const std::string piece = bytes.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        number += 1 + ((gaps >> paths.size()) & 1);
        char name[32];
        std::snprintf(name, sizeof name, "/rec_%03d.zef", number);
        paths.push_back(dir + name);
        fuzz::write_file(paths.back(), reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        g_made.insert(paths.back());
        if (cut == std::string::npos) break;
        from = cut + sizeof FILE_BREAK - 1;
    }

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[BUFFER_SIZE]);
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, BUFFER_SIZE, buffer.get());
    const std::string& first = paths[start % paths.size()];
    if (zefReader_loadZefFile(nullptr, first.c_str(), -1, &info, 0) == 1) {
        check_list(info);
        DisplaySettings s;
        zefReader_setDisplaySettingsDefaults(&s);
        s.single_file = (start & 0x80) != 0;
        play(info, s, buffer.get());
        s.control = ZEF_CONTROL_RWND;
        play(info, s, buffer.get());

        zefReader_setDisplaySettingsDefaults(&s);
        const int positions[] = {0, 1, 1000000};
        for (int p : positions) {
            s.seek_position = p;
            s.file_index = (start >> 3) % MAX_FILES;
            check_frame(info, zefReader_loadFrame(&info, &s, nullptr), buffer.get());
        }
        uint32_t t = 0;
        if (bytes.size() >= 16) std::memcpy(&t, bytes.data() + 8, 4);
        const uint32_t times[] = {t, t + 60, t + 119, t + 240, 1};
        for (uint32_t time : times) {
            zefReader_setDisplaySettingsDefaults(&s);
            s.time = time;
            s.time_ms = 500;
            check_frame(info, zefReader_loadFrame(&info, &s, nullptr), buffer.get());
        }
        // The same recording opened at each file of its list.
        const int n = zefReader_getFilelist(&info, nullptr);
        for (int i = 0; i < n; ++i) {
            if (zefReader_loadZefFile(nullptr, nullptr, i, &info, 0) != 1) continue;
            zefReader_setDisplaySettingsDefaults(&s);
            for (int k = 0; k < 4; ++k) check_frame(info, zefReader_loadFrame(&info, &s, nullptr), buffer.get());
        }
    }
    zefReader_closeZefFile(&info);
    return 0;
}
