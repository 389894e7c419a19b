// What the maker refuses, how it names the files of a run, that it leaves
// no file of an earlier recording in the run, and that files keep to the
// partition size.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>

#include "synth_support.h"

namespace synth_test {
namespace {

// Names starting with a dot are left out, which drops "." and "..". A folder that cannot be opened
// counts as 0, the same as an empty one.
int files_in(const std::string& folder) {
    int n = 0;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

TEST(Options, WrongOptionsAreRefusedWithAReasonAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(zefsynth::Options&)> change;
    };
    // Each row spoils otherwise usable options in one respect. The late start is 2200000000 s,
    // above the 2147483647 a signed 32-bit count of seconds can hold.
    const Case cases[] = {
        {"no cameras", [](zefsynth::Options& o) { o.cameras = 0; }},
        {"33 cameras", [](zefsynth::Options& o) { o.cameras = 33; }},
        {"no time", [](zefsynth::Options& o) { o.seconds = 0; }},
        {"no rate", [](zefsynth::Options& o) { o.fps = 0; }},
        {"61 fps", [](zefsynth::Options& o) { o.fps = 61; }},
        {"tiny partitions", [](zefsynth::Options& o) { o.partition_bytes = 1000; }},
        {"partitions past 50 MiB", [](zefsynth::Options& o) { o.partition_bytes = (50 << 20) + 1; }},
        {"audio at 4000 Hz", [](zefsynth::Options& o) { o.audio = true; o.audio_rate = 4000; }},
        {"negative reuse", [](zefsynth::Options& o) { o.reuse_pictures = -1; }},
        {"start past 2038", [](zefsynth::Options& o) { o.start_ms = 2200000000000LL; }},
        {"no base", [](zefsynth::Options& o) { o.base.clear(); }},
    };
    for (const Case& c : cases) {
        const std::string folder = make_folder("refused");
        zefsynth::Options o;
        o.base = folder + "/rec_000";
        o.seconds = 1;
        // The change comes after the base and length are set, so that "no base" and "no time" can
        // undo them.
        c.change(o);
        zefsynth::Report r;
        EXPECT_FALSE(zefsynth::write_recording(o, r)) << c.name;
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        // A refusal must come before the first file is created, so even an empty file left behind
        // fails here.
        EXPECT_EQ(files_in(folder), 0) << c.name;
    }
}

TEST(Options, ABaseInAMissingFolderIsReportedAsSuch) {
    zefsynth::Options o;
    o.base = make_folder("missing") + "/not_there/rec_000";
    o.seconds = 1;
    zefsynth::Report r;
    EXPECT_FALSE(zefsynth::write_recording(o, r));
    EXPECT_NE(r.error.find("there is no folder"), std::string::npos) << r.error;
    // The message must also name the folder, not just say that one is absent.
    EXPECT_NE(r.error.find("/not_there"), std::string::npos) << r.error;
}

// "rec" ends without a digit and becomes "rec_000"; "cam7" already ends in one and stays. Further
// files of the run append "_001" to that first name.
TEST(Options, ABaseWithoutADigitGetsANumberSoTheRunIsFound) {
    const std::string folder = make_folder("naming");
    struct Case {
        const char* base;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"rec", "rec_000.zef", "rec_000_001.zef"},
        {"cam7", "cam7.zef", "cam7_001.zef"},
    };
    for (const Case& c : cases) {
        zefsynth::Options o;
        o.base = folder + "/" + c.base;
        o.cameras = 2;
        o.seconds = 3;
        // Partitions of 200 KiB are small enough for three seconds of two cameras to need a second
        // file, whose name is checked below.
        o.partition_bytes = 200 << 10;
        zefsynth::Report r;
        ASSERT_TRUE(zefsynth::write_recording(o, r)) << r.error;
        ASSERT_GE(r.files.size(), 2u) << c.base;
        EXPECT_EQ(r.files[0].path, folder + "/" + c.first);
        EXPECT_EQ(r.files[1].path, folder + "/" + c.second);
        int n_files = 0;
        // Only the first path is handed over; the reader has to find the rest of the run from the
        // names, which is why the naming matters.
        read_back(r.files[0].path, &n_files);
        EXPECT_EQ(n_files, static_cast<int>(r.files.size())) << c.base;
    }
}

// Writes twice to the same base, the second time for 2 seconds instead of 6, so the later files of
// the first run would remain unless the maker removes them.
TEST(Options, AShorterRecordingLeavesNoFileOfTheLongerOneInItsRun) {
    const std::string folder = make_folder("rewrite");
    zefsynth::Options o;
    o.base = folder + "/rec_000";
    o.cameras = 2;
    o.seconds = 6;
    o.partition_bytes = 128 << 10;
    zefsynth::Report longer, shorter;
    ASSERT_TRUE(zefsynth::write_recording(o, longer)) << longer.error;
    o.seconds = 2;
    ASSERT_TRUE(zefsynth::write_recording(o, shorter)) << shorter.error;
    // If the second run were not shorter, it would overwrite every old file and the checks below
    // would prove nothing.
    ASSERT_LT(shorter.files.size(), longer.files.size());
    EXPECT_EQ(files_in(folder), static_cast<int>(shorter.files.size()));
    int n_files = 0;
    const std::vector<Loaded> frames = read_back(shorter.files[0].path, &n_files);
    EXPECT_EQ(n_files, static_cast<int>(shorter.files.size()));
    // A leftover file would add its records to the run. The reader delivers each bitmap as a frame
    // of its own beside its picture, so the bitmaps of the first camera are added to the record
    // count.
    EXPECT_EQ(static_cast<int64_t>(frames.size()), shorter.records + shorter.cameras[0].bitmaps);
}

TEST(Options, FilesKeepToThePartitionSize) {
    // From 64 KiB, which forces many splits, up to 5 MiB.
    for (int64_t partition : {int64_t{64} << 10, int64_t{300} << 10, int64_t{5} << 20}) {
        zefsynth::Options o = rich_options();
        o.partition_bytes = partition;
        const zefsynth::Report r = make_recording("partition", o);
        ASSERT_TRUE(r.ok);
        for (const zefsynth::FileReport& f : r.files) {
            // Only a record larger than a whole partition may pass it, alone.
            if (f.records > 1) {
                EXPECT_LE(f.bytes, partition) << f.path;
            }
            // A record that does not fit must open a new file without leaving an empty one behind.
            EXPECT_GT(f.records, 0) << f.path;
        }
        // Files are filled: all but the last are more than half full.
        for (size_t i = 0; i + 1 < r.files.size(); ++i) EXPECT_GT(r.files[i].bytes, partition / 2) << r.files[i].path;
        // Holds in both directions: a recording that fits must not be split, and one that does not
        // fit must not stay in one file.
        EXPECT_EQ(r.files.size() == 1, r.bytes <= partition) << "partition " << partition;
    }
}

}  // namespace
}  // namespace synth_test
