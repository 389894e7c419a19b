/*
 * Checks that zefReader_setDisplaySettingsDefaults writes the expected defaults, returns the
 * pointer it was given and leaves the reserved bytes untouched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zefreader.h"

TEST(DisplaySettingsDefaults, AskForCameraOneAtNormalSpeedFromTheOpenFile) {
    DisplaySettings s;
    // Filling the struct with 0xAB first exposes a field the call forgets; in a zeroed struct a
    // missing 0 would go unnoticed.
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(zefReader_setDisplaySettingsDefaults(&s), &s);
    EXPECT_EQ(s.seq, 0u);
    EXPECT_EQ(s.cam, 1);
    EXPECT_EQ(s.fields, 0);
    EXPECT_EQ(s.duration, 2500);
    EXPECT_EQ(s.time, 0u);
    EXPECT_EQ(s.time_ms, 0);
    EXPECT_EQ(s.seek_position, -1);
    EXPECT_EQ(s.file_index, -1);
    EXPECT_EQ(s.servername_hash, 0);
    EXPECT_EQ(s.id, 0u);
    EXPECT_EQ(s.skip_count, 0);
    EXPECT_DOUBLE_EQ(s.speed, 1.0);
    EXPECT_EQ(s.control, ZEF_CONTROL_PLAY);
    EXPECT_EQ(s.txmode, 0);
    EXPECT_EQ(s.format, 0);
    EXPECT_EQ(s.skip_pending, 0);
    EXPECT_EQ(s.iframes_only, 1);
    EXPECT_EQ(s.multipart, 1);
    EXPECT_EQ(s.single_file, 0);
    // The reserved bytes keep what was there.
    EXPECT_EQ(s.reserved1[0], 0xAB);
    EXPECT_EQ(s.reserved1[3], 0xAB);
    EXPECT_EQ(s.reserved2, 0xAB);
}
