// zeftool demo: records a short synthetic two-camera scene with the library's
// writer, then reads it back the way any client would.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "usage.h"
#include "test_card.h"
#include "zefreader.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int FRAMES_PER_CAMERA = 60;
constexpr int FRAME_STEP_MS = 200;
constexpr int RECORDS_PER_FILE = 50;  // small, so the scene spans several files
constexpr int64_t START_MS = 1700000000000LL;
const char* const TITLES[] = {"Gate", "Yard"};

// One stored picture: PicHeader, no text block, the JPEG payload.
std::vector<uint8_t> picture_record(int camera, int frame, int64_t time_ms) {
    std::vector<uint8_t> jpeg = make_test_card_jpeg(WIDTH, HEIGHT, frame, camera);
    PicHeader* pic = zefReader_generatePicHeader(camera, 0, static_cast<int32_t>(jpeg.size()), time_ms,
                                                 TITLES[camera - 1], WIDTH, HEIGHT, 60);
    if (frame % 20 == 10) std::snprintf(pic->alarm, sizeof pic->alarm, "Motion %d", camera);
    pic->factor = 50;
    std::vector<uint8_t> record(sizeof(PicHeader) + jpeg.size());
    std::memcpy(record.data(), pic, sizeof(PicHeader));
    std::memcpy(record.data() + sizeof(PicHeader), jpeg.data(), jpeg.size());
    zefReader_freePicHeader(pic);
    return record;
}

bool write_scene(const std::string& base) {
    FrameInfo writer{};
    if (zefReader_initWritePartition(&writer, base.c_str(), RECORDS_PER_FILE) != 1) return false;
    bool ok = true;
    for (int frame = 0; frame < FRAMES_PER_CAMERA && ok; ++frame) {
        for (int camera = 1; camera <= 2 && ok; ++camera) {
            int64_t time_ms = START_MS + frame * FRAME_STEP_MS + (camera - 1) * 40;
            std::vector<uint8_t> record = picture_record(camera, frame, time_ms);
            writer.buffer = record.data();
            writer.buffer_size = static_cast<int32_t>(record.size());
            writer.frame_flags = 0;  // a picture
            ok = zefReader_writePartition(&writer) == static_cast<int>(record.size());
        }
    }
    zefReader_closeWritePartition(&writer);
    zefReader_closeZefFile(&writer);  // releases the record's state
    return ok;
}

}  // namespace

int command_demo(const std::string& dir) {
    mkdir(dir.c_str(), 0777);
    // A numbered base name: the library finds a recording's continuation
    // files through the last number in the name it is given.
    std::string base = dir + "/scene_000";
    std::printf("== writing %d pictures of 2 cameras to %s.zef and its continuation files\n",
                2 * FRAMES_PER_CAMERA, base.c_str());
    if (!write_scene(base)) {
        std::fprintf(stderr, "zeftool: writing the demonstration recording failed\n");
        return 1;
    }
    std::printf("\n== zeftool info %s.zef\n", base.c_str());
    if (int rc = command_info(base + ".zef")) return rc;
    std::printf("\n== zeftool frames %s.zef (first 12)\n", base.c_str());
    if (int rc = command_frames(base + ".zef", 12)) return rc;
    std::printf("\n== zeftool extract %s.zef %s/pictures\n", base.c_str(), dir.c_str());
    return command_extract(base + ".zef", dir + "/pictures", 0, 0);
}

int run_demo(int argc, char** argv) {
    Args args(argc, argv, {}, {});
    if (!args.error().empty()) return refuse_usage("demo", args.error());
    if (args.positional().size() > 1) return refuse_usage("demo", "takes at most one DIR");
    return command_demo(args.positional().empty() ? "zef-demo" : args.positional()[0]);
}
