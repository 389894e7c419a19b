// The reading commands of zeftool: info, frames, extract, version.
#include "commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "args.h"
#include "command_repair.h"
#include "usage.h"
#include "zefreader.h"

namespace {

// Room for the largest record a recorder writes, with its rebuilt header.
constexpr int FRAME_BUFFER_SIZE = 4 << 20;

// An open recording with its frame buffer; closed when it goes out of scope.
class Recording {
  public:
    explicit Recording(const std::string& path) : buffer_(FRAME_BUFFER_SIZE) {
        zefReader_initFrameInfo(&info_, FRAME_BUFFER_SIZE, buffer_.data());
        open_ = zefReader_loadZefFile(nullptr, path.c_str(), -1, &info_, 0) == 1;
        zefReader_setDisplaySettingsDefaults(&settings_);
    }
    ~Recording() { zefReader_closeZefFile(&info_); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    bool open() const { return open_; }
    FrameInfo& info() { return info_; }
    // The next frame: its payload length, 0 for a skipped record, -1 at the
    // end of the recording. A record that fails to load is counted and
    // passed over: the loader leaves its position on that record, so the
    // next load moves on, and a failed load that did not move at all is the
    // end of the run of files.
    int next() {
        for (;;) {
            const int r = zefReader_loadFrame(&info_, &settings_, nullptr);
            const Place here = place();
            const bool moved = !has_place_ || here != place_;
            place_ = here;
            has_place_ = true;
            if (r >= 0) return r;
            if (!moved || zefReader_getFrameCount(&info_) <= 0) return -1;
            ++failed_;
        }
    }
    // Records that failed to load so far.
    long failed() const { return failed_; }

  private:
    // Where the loader stands: the open file and the entry in it.
    struct Place {
        std::string file;
        int position = 0;
        bool operator!=(const Place& o) const { return position != o.position || file != o.file; }
    };
    Place place() {
        char name[1024];
        Place p;
        if (zefReader_getFilename(&info_, name, sizeof name) >= 0) p.file = name;
        p.position = info_.position;
        return p;
    }

    std::vector<uint8_t> buffer_;
    FrameInfo info_{};
    DisplaySettings settings_{};
    bool open_ = false;
    Place place_;
    bool has_place_ = false;
    long failed_ = 0;
};

// Tells how many records could not be loaded; the exit code of a command
// that read the recording to its end.
int report_failures(const Recording& rec, const std::string& path) {
    if (rec.failed() == 0) return 0;
    std::fprintf(stderr, "zeftool: %ld record%s of %s could not be loaded\n", rec.failed(),
                 rec.failed() == 1 ? "" : "s", path.c_str());
    return 1;
}

std::string utc_text(uint32_t seconds, int ms) {
    time_t t = static_cast<time_t>(seconds);
    tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ms);
    return text;
}

const char* frame_kind(const FrameInfo& info) {
    if (zefReader_frameIsAudio(&info)) return "audio";
    if (!zefReader_frameIsVideo(&info)) return "other";
    int sub = zefReader_getFrameSubType(&info);
    if (sub == 0 || sub == 1) return "jpeg";
    if (sub >= 2 && sub <= 5) return "mpeg4";
    if (sub == ZEF_VID_FORMAT_BITMAP) return "bitmap";
    return "video";
}

bool open_or_complain(Recording& rec, const std::string& path) {
    if (rec.open()) return true;
    std::fprintf(stderr, "zeftool: cannot open %s as a ZEF recording\n", path.c_str());
    return false;
}

}  // namespace

int command_info(const std::string& path) {
    Recording rec(path);
    if (!open_or_complain(rec, path)) {
        suggest_repair(path, false);
        return 1;
    }
    FrameInfo& info = rec.info();
    char** files = nullptr;
    int n_files = zefReader_getFilelist(&info, &files);
    std::printf("recording: %s\nfiles in the run: %d\n", path.c_str(), n_files);
    for (int i = 0; i < n_files; ++i) std::printf("  %s\n", files[i]);
    std::printf("frames in this file: %d\n", zefReader_getFrameCount(&info));
    if (zefReader_getFrameCount(&info) == 0) suggest_repair(path, true);
    int same = 0;
    std::printf("start: %s\n", utc_text(static_cast<uint32_t>(zefReader_getStartTime(&info, &same)), 0).c_str());
    std::printf("end:   %s\n", utc_text(static_cast<uint32_t>(zefReader_getEndTime(&info, &same)), 0).c_str());

    ZefInfoEntry* listing = nullptr;
    int n = zefReader_getFileInfo(&info, &listing);
    std::printf("file header:\n");
    for (int i = 0; i < n; ++i) std::printf("  %-28s %s\n", listing[i].name, listing[i].value);
    zefReader_freeFileInfo(listing);

    ZefCameraNode* cameras = nullptr;
    int n_cams = zefReader_getCamerasInfo(&info, 0, &cameras);
    std::printf("cameras: %d\n", n_cams);
    while (cameras) {
        ZefCameraNode* next = cameras->next;
        std::printf("  %2d  %s\n", cameras->cam, cameras->title);
        std::free(cameras);
        cameras = next;
    }
    return 0;
}

int command_frames(const std::string& path, long limit) {
    Recording rec(path);
    if (!open_or_complain(rec, path)) return 1;
    FrameInfo& info = rec.info();
    std::printf("%8s %-8s %10s %-6s %-24s %8s  %s\n", "position", "kind", "stream", "flags", "time", "bytes", "text");
    long shown = 0;
    for (int r; (limit <= 0 || shown < limit) && (r = rec.next()) >= 0;) {
        if (r == 0) continue;
        std::printf("%8d %-8s %10d 0x%04x %-24s %8d  %s\n", info.position, frame_kind(info), info.stream_id,
                    info.frame_flags, utc_text(info.image_time, info.image_ms).c_str(), r,
                    info.text ? info.text : "");
        ++shown;
    }
    return report_failures(rec, path);
}

int command_extract(const std::string& path, const std::string& out_dir, int camera, long limit) {
    Recording rec(path);
    if (!open_or_complain(rec, path)) return 1;
    mkdir(out_dir.c_str(), 0777);
    FrameInfo& info = rec.info();
    long written = 0;
    for (int r; (limit <= 0 || written < limit) && (r = rec.next()) >= 0;) {
        if (r <= 0 || std::string(frame_kind(info)) != "jpeg") continue;
        if (camera > 0 && info.stream_id != camera) continue;
        char name[64];
        std::snprintf(name, sizeof name, "/cam%02d_%06ld.jpg", info.stream_id, written);
        std::string file = out_dir + name;
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f || std::fwrite(info.data, 1, static_cast<size_t>(r), f) != static_cast<size_t>(r)) {
            std::fprintf(stderr, "zeftool: cannot write %s\n", file.c_str());
            if (f) std::fclose(f);
            return 1;
        }
        std::fclose(f);
        ++written;
    }
    std::printf("%ld pictures written to %s\n", written, out_dir.c_str());
    return report_failures(rec, path);
}

int command_version() {
    char text[64];
    if (zefReader_version(text, sizeof text) <= 0) {
        std::fprintf(stderr, "zeftool: the library reports no version\n");
        return 1;
    }
    std::printf("ZefReader %s\n", text);
    return 0;
}

int run_info(int argc, char** argv) {
    Args args(argc, argv, {}, {});
    if (!args.error().empty()) return refuse_usage("info", args.error());
    if (args.positional().size() != 1) return refuse_usage("info", "takes one FILE");
    return command_info(args.positional()[0]);
}

int run_frames(int argc, char** argv) {
    Args args(argc, argv, {"--limit"}, {});
    long limit = args.number("--limit", 0, 0, 1L << 40);
    if (!args.error().empty()) return refuse_usage("frames", args.error());
    if (args.positional().size() != 1) return refuse_usage("frames", "takes one FILE");
    return command_frames(args.positional()[0], limit);
}

int run_extract(int argc, char** argv) {
    Args args(argc, argv, {"--camera", "--limit"}, {});
    long camera = args.number("--camera", 0, 0, 64);
    long limit = args.number("--limit", 0, 0, 1L << 40);
    if (!args.error().empty()) return refuse_usage("extract", args.error());
    if (args.positional().size() != 2) return refuse_usage("extract", "takes a FILE and an OUTDIR");
    return command_extract(args.positional()[0], args.positional()[1], static_cast<int>(camera), limit);
}

int run_version(int argc, char** argv) {
    Args args(argc, argv, {}, {});
    if (!args.error().empty()) return refuse_usage("version", args.error());
    if (!args.positional().empty()) return refuse_usage("version", "takes no arguments");
    return command_version();
}
