// No conversion writes over the recording it reads: the output path itself,
// and for a ZEF output every file of the run it may write, against the
// input's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media_tools.h"
#include "output_guard.h"

using namespace engine_test;

TEST(OutputGuard, FindsTheInputFileAnOutputWouldOverwrite) {
    const std::string dir = TempPath("guard");
    std::filesystem::create_directories(dir);
    const std::vector<std::string> inputs = {dir + "/rec_001.zef", dir + "/rec_001_001.zef", dir + "/cam_000_002.zef"};
    for (const std::string& f : inputs) std::ofstream(f) << "recording";
    std::error_code ignored;
    std::filesystem::create_hard_link(inputs[0], dir + "/link.avi", ignored);
    struct Case {
        std::string target;
        bool zef;
        std::string overwritten;
    } cases[] = {
        {dir + "/rec_001.ZEF", true, inputs[0]},          // "Match Input" with ZEF chosen
        {dir + "/rec_001.zef", true, inputs[0]},
        {dir + "/rec_001", true, inputs[0]},              // the output adds ".zef"
        {dir + "/rec.zef", true, inputs[0]},              // its second file would be rec_001.zef
        {dir + "/cam.zef", true, inputs[2]},              // renamed to cam_000.zef, cam_000_001.zef, ...
        {dir + "/copy.zef", true, ""},
        {dir + "/rec_001.avi", false, ""},
        {dir + "/rec_001.zef", false, inputs[0]},         // any format written to the input's name
        {dir + "/../guard/./rec_001_001.zef", false, inputs[1]},
        {dir + "/link.avi", false, inputs[0]},            // another name of the same file
        {dir + "/rec_001_001.zef.avi", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverwrittenInput(inputs, c.target, c.zef), c.overwritten) << c.target << (c.zef ? " (zef)" : "");
}
