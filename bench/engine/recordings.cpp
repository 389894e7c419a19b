#include "recordings.h"

#include <filesystem>
#include <fstream>

#include "engine_driver.h"
#include "synth.h"

namespace engine_bench {

namespace {

namespace fs = std::filesystem;

const std::string& DataDir() {
    // In the build folder, where the build put it: the recordings are large
    // and made again only when they are missing.
    static const std::string dir = [] {
        std::string d = ZEF_BENCH_DATA_DIR;
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// What the maker writes a second of each kind of recording, measured: the
// seconds asked for follow from the size wanted.
constexpr double kPicturesMibPerSecond = 0.75;
constexpr double kMixedMibPerSecond = 0.41;

// Makes the recording once; a stamp file beside it says it is complete.
std::string Made(const std::string& name, zefsynth::Options o) {
    const std::string base = DataDir() + "/" + name + "_000";
    const std::string first = base + ".zef";
    const std::string stamp = base + ".complete";
    if (fs::exists(stamp) && fs::exists(first)) return first;
    o.base = base;
    o.partition_bytes = int64_t{50} << 20;
    o.keep_manifest = false;
    // Every JPEG camera repeats 50 encoded pictures: the recording's size and
    // records are those of a real one, made in seconds instead of hours.
    o.reuse_pictures = 50;
    zefsynth::Report report;
    if (!zefsynth::write_recording(o, report)) return "";
    std::ofstream(stamp) << report.bytes << " bytes, " << report.records << " records\n";
    return first;
}

}  // namespace

std::string PicturesRecording(int mib) {
    zefsynth::Options o;
    o.cameras = 1;
    o.fps = 25;
    o.seconds = mib / kPicturesMibPerSecond;
    return Made("pictures_" + std::to_string(mib), o);
}

std::string MixedRecording(int mib) {
    zefsynth::Options o;
    o.cameras = 4;
    o.mpeg4 = true;
    o.audio = true;
    o.fps = 10;
    o.seconds = mib / kMixedMibPerSecond;
    return Made("mixed_" + std::to_string(mib), o);
}

std::string PicturesAvi(int mib) {
    const std::string recording = PicturesRecording(mib);
    if (recording.empty()) return "";
    const std::string avi = DataDir() + "/pictures_" + std::to_string(mib) + ".avi";
    const std::string stamp = avi + ".complete";
    if (fs::exists(stamp) && fs::exists(avi)) return avi;
    // The engine copies the pictures unchanged; at a fixed 25 a second the
    // AVI holds one chunk per picture, as a camera's own AVI would.
    Conversion c;
    c.input = recording;
    c.output = avi;
    c.format = "avi";
    c.fps = 25;
    if (!RunConversion(c).done) return "";
    std::ofstream(stamp) << "made\n";
    return avi;
}

int64_t RecordingBytes(const std::string& first) {
    if (first.size() < 4 || first.compare(first.size() - 4, 4, ".zef") != 0)
        return static_cast<int64_t>(fs::file_size(first));
    // The run: base.zef, base_001.zef, base_002.zef, ...
    const std::string base = first.substr(0, first.size() - 4);
    int64_t bytes = static_cast<int64_t>(fs::file_size(first));
    for (int n = 1;; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%03d.zef", n);
        std::error_code ec;
        auto size = fs::file_size(base + suffix, ec);
        if (ec) break;
        bytes += static_cast<int64_t>(size);
    }
    return bytes;
}

std::string OutputPath(const std::string& name) {
    fs::create_directories(DataDir() + "/out");
    return DataDir() + "/out/" + name;
}

}  // namespace engine_bench
