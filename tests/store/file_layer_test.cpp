// The store's file layer and the names of a recording's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/file_io.h"
#include "store/format.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

TEST(FileNames, NumberZeroHasNoSuffix) {
    EXPECT_EQ(partition_file_name("rec", 0), "rec.zef");
    EXPECT_EQ(partition_file_name("rec", 1), "rec_001.zef");
    EXPECT_EQ(partition_file_name("dir/rec", 42), "dir/rec_042.zef");
    // Three digits are the least width, not the limit: 42 is padded to 042, while 1000 keeps all
    // four digits.
    EXPECT_EQ(partition_file_name("rec", 1000), "rec_1000.zef");
}

TEST(FileLayer, OpenModes) {
    const std::string dir = make_temp_subdir("io");
    const std::string path = dir + "/f.bin";
    EXPECT_EQ(zf_open(path.c_str(), "r"), nullptr);  // must exist
    EXPECT_EQ(zf_open(path.c_str(), "a"), nullptr);
    EXPECT_EQ(zf_open(path.c_str(), "r+"), nullptr);
    ZefFile* w = zf_open(path.c_str(), "wb");  // created
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(zf_write("abcdef", 6, w), 6u);
    zf_close(w);
    w = zf_open(path.c_str(), "w");  // not truncated
    ASSERT_NE(w, nullptr);
    // The six bytes written before the reopening are still there, and the position starts at 0, so
    // the one-byte write replaces only the 'a' and the file ends up as "Xbcdef".
    EXPECT_EQ(zf_file_size(w), 6u);
    EXPECT_EQ(zf_write("X", 1, w), 1u);
    EXPECT_EQ(zf_read(nullptr, 0, w), 0u);
    zf_close(w);
    ZefFile* r = zf_open(path.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    // Zero-filled, so the six bytes read below are followed by a terminator and can be compared as
    // a string.
    char buf[16] = {};
    EXPECT_EQ(zf_read(buf, 16, r), 6u);  // stops at the end of the file
    EXPECT_STREQ(buf, "Xbcdef");
    EXPECT_EQ(zf_write("no", 2, r), 0u);  // read access only
    zf_close(r);
}

TEST(FileLayer, SeekTellAndSize) {
    const std::string path = make_temp_subdir("io") + "/s.bin";
    write_bytes(path, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ZefFile* f = zf_open(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The third argument picks the origin: 0 the start, 1 the current position, 2 the end. The
    // steps therefore reach 4, then 4 + 3 = 7, then 10; another origin returns 1, the failure
    // value.
    EXPECT_EQ(zf_seek(f, 4, 0), 0);
    EXPECT_EQ(zf_tell(f), 4u);
    EXPECT_EQ(zf_seek(f, 3, 1), 0);
    EXPECT_EQ(zf_tell(f), 7u);
    EXPECT_EQ(zf_seek(f, 0, 2), 0);
    EXPECT_EQ(zf_tell(f), 10u);
    EXPECT_EQ(zf_seek(f, 0, 3), 1);
    EXPECT_EQ(zf_set_size(f, 4), 0);
    EXPECT_EQ(zf_file_size(f), 4u);
    // The position stood at 10, beyond the new end, and has to come back to 4 with the cut.
    EXPECT_EQ(zf_tell(f), 4u);
    // Growing again must give zeros from byte 4 on, not the old values 4 to 9.
    EXPECT_EQ(zf_set_size(f, 20), 0);
    EXPECT_EQ(zf_file_size64(f), 20u);
    zf_close(f);
    EXPECT_EQ(read_bytes(path), (Bytes{0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    zf_close(nullptr);
    EXPECT_EQ(zf_seek(nullptr, 0, 0), 1);
}

TEST(FileLayer, CreateFilledReplacesTheFile) {
    const std::string dir = make_temp_subdir("io");
    const std::string path = dir + "/c.bin";
    write_bytes(path, Bytes(100000, 0xEE));
    // The size is three blocks of 4096 plus 5 bytes, so a last partial block is written too. The
    // old file is longer and full of 0xEE, which would show any byte or length left over from it.
    EXPECT_EQ(zf_create_filled(path.c_str(), 4096 * 3 + 5), 4096u * 3 + 5);
    EXPECT_EQ(read_bytes(path), Bytes(4096 * 3 + 5, 0));
    EXPECT_EQ(zf_create_filled((dir + "/missing/x.bin").c_str(), 10), 0u);
}

}  // namespace
