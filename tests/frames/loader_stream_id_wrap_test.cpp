// Stream ids made from numbers a damaged record may hold: cam x 65536 and
// channel x 256 wrap in 32 bits (found by fuzzing the loader; the overflow
// shows under the undefined-behaviour sanitizer).
#include <gtest/gtest.h>

#include "frames/loader_fixture.h"

namespace loader_test {
namespace {

TEST_F(LoaderTest, HugeCameraNumberOfALayoutRecordWrapsItsStreamId) {
    std::string dir = zef_test::make_temp_subdir("layout_wrap");
    std::vector<HandEntry> entries = {
        {picture(3, 0), 0, T0, 0, 2},
        {zef_test::make_layout_record(0x09000003, T0 + 1, 0, Bytes{1, 2, 3}), 0x80, T0 + 1, 0, 2},
    };
    ASSERT_TRUE(write_hand_made(dir + "/lay.zef", entries, 1));
    ASSERT_TRUE(open(dir + "/lay.zef"));
    ASSERT_GT(load(), 0);
    ASSERT_EQ(load(), 3);
    EXPECT_EQ(info.stream_id, 0x00030000);
}

}  // namespace
}  // namespace loader_test
