// What the about box says, as plain text: the version lines in their order
// and FFmpeg's version numbers.
#include <gtest/gtest.h>

#include "about_box.h"
#include "program_version.h"

namespace {

TEST(AboutText, FfmpegVersionNumbersReadAsMajorMinorMicro) {
    struct Case {
        unsigned int version;
        const char* text;
    } cases[] = {
        {(54u << 16) | (11u << 8) | 100u, "54.11.100"},
        {0xFF000000u | (54u << 16) | (11u << 8) | 100u, "54.11.100"},  // higher bits ignored
        {(59u << 16) | (37u << 8) | 100u, "59.37.100"},
        {0u, "0.0.0"},
        {0x00FFFFFFu, "255.255.255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FfmpegVersionText(c.version), c.text) << std::hex << c.version;
}

TEST(AboutText, VersionLinesComeInTheirOrderAndAnUnknownReaderVersionStaysEmpty) {
    AboutVersions versions;
    versions.program = "2.4.0 (9111)";
    versions.reader = "";
    versions.licence = "LGPL version 2.1 or later";
    versions.avcodec = (59u << 16) | (37u << 8) | 100u;
    versions.avformat = (59u << 16) | (27u << 8) | 100u;
    versions.avutil = (57u << 16) | (28u << 8) | 100u;
    EXPECT_EQ(AboutVersionText(versions),
              "2.4.0 (9111)\n\n"
              "ZefReader library (libzefreader.so), Copyright (C) the ZefReader developers\n"
              "version: \n\n"
              "This software uses libraries from the FFmpeg project under the LGPLv2.1\n"
              "libavcodec version: 59.37.100\n"
              "libavformat version: 59.27.100\n"
              "libavutil version: 57.28.100");
}

TEST(AboutText, TheNoticeNamesTheLicenceTheFfmpegLibrariesReport) {
    EXPECT_EQ(FfmpegLicenceText("LGPL version 2.1 or later"), "under the LGPLv2.1");
    EXPECT_EQ(FfmpegLicenceText("GPL version 2 or later"), "under the GPL version 2 or later");
    EXPECT_EQ(FfmpegLicenceText("nonfree and unredistributable"), "under the nonfree and unredistributable");
}

TEST(AboutText, TheBoxHoldsNameVersionsDescriptionAndNotice) {
    const AboutVersions versions = CurrentVersions();
    EXPECT_EQ(versions.program, "2.4.0 (9111)");
    EXPECT_EQ(ProgramVersionText(), "2.4.0 (9111)");
    EXPECT_FALSE(versions.reader.empty()) << "the reader library reports its version";
    const wxAboutDialogInfo info = BuildAboutInfo(versions);
    EXPECT_EQ(info.GetName(), "ZEF Copy");
    EXPECT_EQ(info.GetVersion(), AboutVersionText(versions));
    EXPECT_TRUE(info.GetVersion().Contains("\nversion: " + versions.reader + "\n"));
    EXPECT_EQ(info.GetDescription(), "\nConverter for ZEF files");
    EXPECT_TRUE(info.GetCopyright().StartsWith("\n"));
    EXPECT_FALSE(info.HasIcon());
    EXPECT_FALSE(info.HasWebSite());
    EXPECT_FALSE(info.HasLicence());
}

}  // namespace
