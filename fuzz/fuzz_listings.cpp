// The information listings and the camera listing. A recording is written
// from records the fuzzer shaped (or, for inputs that start with 'Z', the
// bytes after it are the file itself); then it is opened, the cameras are
// listed over a few frames and over the whole file, and every frame is
// loaded and described by every listing and getter. Every entry must be
// terminated texts, every camera listed once, in order.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/partition.h"
#include "support/fuzz_env.h"
#include "support/listing_checks.h"
#include "support/record_maker.h"
#include "zefreader.h"

namespace {

constexpr int BUFFER_SIZE = 1 << 16;
constexpr int MAX_LOADS = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("listings");
    partition_set_size_mb(PARTITION_SIZE_MIN_MB);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::env_dir();
    fuzz::remove_files(dir, ".zef");
    const std::string path = dir + "/rec.zef";
    if (size > 0 && data[0] == 'Z') {
        if (!fuzz::write_file(path, data + 1, size - 1)) return 0;
    } else {
        FuzzedDataProvider in(data, size);
        std::vector<fuzz::MadeRecord> records = fuzz::make_records(in, 16);
        fuzz::write_recording(dir + "/rec", records, 64, nullptr);
    }

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[BUFFER_SIZE]);
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, BUFFER_SIZE, buffer.get());
    // Listings of a record with nothing open are refused, not crashed.
    fuzz::check_listings(info);
    if (zefReader_loadZefFile(nullptr, path.c_str(), -1, &info, 0) == 1) {
        fuzz::check_camera_listing(info, 3);
        fuzz::check_camera_listing(info, 0);
        DisplaySettings s;
        zefReader_setDisplaySettingsDefaults(&s);
        s.seek_position = 0;
        int failures = 0;
        for (int i = 0; i < MAX_LOADS && failures < 2; ++i) {
            const int r = zefReader_loadFrame(&info, &s, nullptr);
            failures = r < 0 ? failures + 1 : 0;
            fuzz::check_listings(info);
        }
    }
    zefReader_closeZefFile(&info);

    // The image listing of any header-sized bytes.
    std::vector<uint8_t> header(sizeof(PicHeader), 0);
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());
    ZefInfoEntry* list = nullptr;
    zefReader_getImageInfo(header.data(), &list);
    zefReader_freeImageInfo(list);
    return 0;
}
