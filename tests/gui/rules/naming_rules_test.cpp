// The main window's naming rules as plain tables: the numbered-picture
// pattern a JPEG input stands for, the output named by Match Input, and the
// form of a log line.
#include <gtest/gtest.h>

#include "file_naming.h"
#include "log_line.h"

namespace {

TEST(NumberedPicturePattern, TheLastNumberOfTheNameBecomesThePatternsNumber) {
    struct Case {
        const char* picked;
        const char* pattern;
    } cases[] = {
        {"/pics/pic5.jpg", "/pics/pic%d.jpg"},
        {"/pics/pic0005.jpg", "/pics/pic%04d.jpg"},       // leading zeros keep the width
        {"/pics/cam2_0005.jpg", "/pics/cam2_%04d.jpg"},   // only the last number counts
        {"/pics/out_000001.jpg", "/pics/out_%06d.jpg"},   // as the JPG output names its files
        {"/pics/a1b2.JPG", "/pics/a1b%d.JPG"},             // the extension keeps its case
        {"/pics/0.jpg", "/pics/%d.jpg"},
        {"/pics/10.jpg", "/pics/%d.jpg"},
        {"/pics/2013/snap.jpg", "/pics/2013/snap.jpg"},   // no digit in the name: unchanged
        {"snap7.jpg", "snap%d.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberedPicturePattern(c.picked), c.pattern) << c.picked;
}

TEST(NumberedPicturePattern, OnlyJpgExtensionsAreJpegPictures) {
    EXPECT_TRUE(IsJpegPicture("/p/a.jpg"));
    EXPECT_TRUE(IsJpegPicture("/p/a.JPG"));
    EXPECT_TRUE(IsJpegPicture("/p/a.Jpg"));
    EXPECT_FALSE(IsJpegPicture("/p/a.jpeg"));
    EXPECT_FALSE(IsJpegPicture("/p/a.zef"));
    EXPECT_FALSE(IsJpegPicture("/p/jpg"));
}

TEST(MatchInput, TheOutputIsTheInputWithTheFormatAsExtension) {
    struct Case {
        const char* input;
        const char* format;
        const char* output;
    } cases[] = {
        {"/rec/cam1_000.zef", "MP4", "/rec/cam1_000.MP4"},
        {"/rec/cam1_000.zef", "ZEF", "/rec/cam1_000.ZEF"},
        {"/rec/pic%04d.jpg", "AVI", "/rec/pic%04d.AVI"},
        {"/rec/noextension", "ASF", "/rec/noextension.ASF"},
        {"/rec/two.dots.zef", "JPG", "/rec/two.dots.JPG"},
        {"", "AVI", ""},  // no input, no output
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchInputOutputPath(c.input, c.format), c.output) << c.input << " " << c.format;
}

TEST(LogLine, TimeThenMessageEndingInOneLineBreak) {
    const wxString now = "Wed Jan 30 13:24:48 2013";
    EXPECT_EQ(LogLine(now, "Input #0"), "Wed Jan 30 13:24:48 2013: Input #0\n");
    EXPECT_EQ(LogLine(now, "done\n"), "Wed Jan 30 13:24:48 2013: done\n");
    EXPECT_EQ(LogLine(now, "two\nlines"), "Wed Jan 30 13:24:48 2013: two\nlines\n");
    EXPECT_EQ(LogLine(now, ""), "");
}

}  // namespace
