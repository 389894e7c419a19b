// zefReader_version: the product version with its build, and the cuts made
// when the caller's buffer is too small for that.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zef_version.h"
#include "zefreader.h"

namespace {

struct VersionCase {
    unsigned int len;
    const char* text;  // expected content of the buffer
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, FitsTheBufferByTheThreeRules) {
    const VersionCase& c = GetParam();
    char buf[64];
    std::memset(buf, 'X', sizeof buf);
    int n = zefReader_version(buf, c.len);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
    // Nothing is written past the length the caller gave.
    for (size_t i = c.len; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'X') << "byte " << i;
}

// "1.11.4 (9057)" is 13 characters; it is written only when the lengths of
// both parts + 4 stay below len, the product version alone while it is
// shorter than len, and below that its first len - 1 characters.
INSTANTIATE_TEST_SUITE_P(Boundaries, VersionText,
                         ::testing::Values(VersionCase{64, "1.11.4 (9057)"}, VersionCase{15, "1.11.4 (9057)"},
                                           VersionCase{14, "1.11.4"}, VersionCase{7, "1.11.4"},
                                           VersionCase{6, "1.11."}, VersionCase{2, "1"},
                                           VersionCase{1, ""}));

TEST(Version, ComesFromTheBuildConstants) {
    char buf[64];
    ASSERT_GT(zefReader_version(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(ZEF_PRODUCT_VERSION) + " (" + ZEF_BUILD_NUMBER + ")");
}

TEST(Version, NoBufferOrNoRoomWritesNothing) {
    char buf[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(zefReader_version(buf, 0), 0);
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(zefReader_version(nullptr, 32), 0);
}

}  // namespace
