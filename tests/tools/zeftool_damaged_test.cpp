// zeftool frames and extract on a recording with damaged records: they go on
// to the end of the run of files, show every frame the library delivers and
// say how many records could not be loaded.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/frame_records.h"
#include "support/store_builders.h"
#include "support/test_env.h"

namespace {

using zef_test::Bytes;

constexpr int PICTURES = 50;
constexpr int PER_FILE = 25;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zeftool with `args`, standard error sent to a file.
ToolRun zeftool(const std::string& args) {
    const std::string err_file = zef_test::temp_dir() + "/zeftool.err";
    ToolRun run;
    FILE* p = ::popen((std::string(ZEFTOOL_PATH) + " " + args + " 2>" + err_file).c_str(), "r");
    if (!p) return run;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
    const int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = zef_test::read_bytes(err_file);
    run.err.assign(err.begin(), err.end());
    return run;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Fifty pictures over two files; in the pictures numbered `damaged` one bit
// of the stored size is flipped, which makes that record fail to load.
std::string damaged_recording(const std::string& name, const std::vector<int>& damaged) {
    const std::string dir = zef_test::make_temp_subdir(name);
    std::vector<Bytes> records;
    for (int i = 0; i < PICTURES; ++i) {
        zef_test::VideoSpec v;
        v.cam = 1 + i % 2;
        v.session_time = 1600000000u + static_cast<uint32_t>(i);
        v.payload = zef_test::make_jpeg_payload({}, 60, static_cast<uint8_t>(i));
        records.push_back(zef_test::make_video_record(v));
    }
    if (zef_test::write_recording(dir + "/rec_1", records, PER_FILE) != 2) return "";
    for (int i : damaged) {
        const std::string file = dir + (i < PER_FILE ? "/rec_1.zef" : "/rec_1_001.zef");
        Bytes bytes = zef_test::read_bytes(file);
        size_t at = 28 + 24 + 160;
        for (int k = i < PER_FILE ? 0 : PER_FILE; k < i; ++k) at += records[static_cast<size_t>(k)].size();
        bytes[at + 20 + 3] ^= 0x10;  // bit 28 of PicHeader::size
        zef_test::write_bytes(file, bytes);
    }
    return dir + "/rec_1.zef";
}

size_t files_in(const std::string& dir) {
    size_t n = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

struct Damage {
    const char* name;
    std::vector<int> records;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class ZeftoolOnDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ZeftoolOnDamage, FramesAndExtractGoOnToTheEnd) {
    const Damage& d = GetParam();
    const std::string first = damaged_recording(d.name, d.records);
    ASSERT_FALSE(first.empty());
    const int delivered = PICTURES - static_cast<int>(d.records.size());
    const std::string failures =
        d.records.empty() ? "" : std::to_string(d.records.size()) + (d.records.size() == 1 ? " record" : " records");

    const ToolRun frames = zeftool("frames " + first);
    EXPECT_EQ(count_of(frames.out, " jpeg "), delivered) << frames.out;
    EXPECT_EQ(frames.status, d.records.empty() ? 0 : 1) << frames.err;
    if (d.records.empty()) {
        EXPECT_EQ(frames.err, "");
    } else {
        EXPECT_EQ(frames.err, "zeftool: " + failures + " of " + first + " could not be loaded\n");
    }

    const std::string out_dir = zef_test::make_temp_subdir(std::string(d.name) + "_pictures");
    const ToolRun extract = zeftool("extract " + first + " " + out_dir);
    EXPECT_NE(extract.out.find(std::to_string(delivered) + " pictures written"), std::string::npos) << extract.out;
    EXPECT_EQ(files_in(out_dir), static_cast<size_t>(delivered));
    EXPECT_EQ(extract.status, d.records.empty() ? 0 : 1);
    EXPECT_EQ(frames.err.empty(), extract.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Recordings, ZeftoolOnDamage,
                         ::testing::Values(Damage{"intact", {}}, Damage{"one_record", {3}},
                                           // the first of the second file and the very last
                                           Damage{"at_the_ends", {0, 24, 25, 49}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
