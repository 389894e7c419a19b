// The file and index listings of a ZEF file opened by the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frames/reader_state.h"
#include "services/log.h"
#include "store/partition.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

using zef_test::EntryValues;

// Two video records and one audio record, indexed with the given layout.
std::string make_file(int index_type, bool with_index = true) {
    // Builds the file in a fresh path and returns that path; the caller opens it.
    zef_test::ZefFileRecipe recipe;
    zef_test::StoreVideoSpec v;
    v.cam = 2;
    v.time = 1700000000;
    recipe.records.push_back(zef_test::video_record(v));
    v.time = 1700000001;
    recipe.records.push_back(zef_test::video_record(v));
    recipe.records.push_back(zef_test::audio_record(1, 1700000002, 0, 64));
    recipe.entries = zef_test::entries_for(recipe.records);
    // The overrides must follow entries_for, which fills the whole entry list. They go to entry 1,
    // the one the index listing test selects.
    recipe.entries[1].ms = 1234;  // kept as stored
    recipe.entries[1].channel = 5;
    // 0x240 is 0x200 + 0x40, so a layout that drops bit 9 still has 0x40 to show.
    recipe.entries[1].flags = 0x240;  // bit 9 is beyond layout 1
    recipe.index_type = index_type;
    recipe.index_section = with_index;
    // Counts across calls, so each file made in this process gets its own name.
    static int n = 0;
    std::string path = zef_test::make_temp_subdir("listing") + "/file" + std::to_string(++n) + ".zef";
    zef_test::write_bytes(path, zef_test::build_zef(recipe));
    return path;
}

class OpenFileListing : public ::testing::Test {
  protected:
    void open(const std::string& path) {
        // Has to come first: it sets up info.state, which the last line here writes to.
        zefReader_initFrameInfo(&info, 0, nullptr);
        ctx = partition_open(path.c_str(), 0);
        ASSERT_NE(ctx, nullptr);
        info.state->partition = ctx;
    }
    void TearDown() override {
        partition_close(ctx);
        // The state only borrows the context, so the pointer is cleared once the context is closed
        // and before the state is deleted.
        if (info.state) info.state->partition = nullptr;
        delete info.state;
    }
    FrameInfo info{};
    PartitionContext* ctx = nullptr;
};

// The parameter is mixed in here and not in OpenFileListing, so plain TEST_F tests can use that
// fixture without one.
class IndexListingLayouts : public OpenFileListing, public ::testing::WithParamInterface<int> {};

TEST_P(IndexListingLayouts, ListsTheCurrentEntryWithoutMovingIt) {
    open(make_file(GetParam()));
    partition_set_position(ctx, 1);
    // Kept to show at the end that making the listing left the file position alone.
    int file_pos = ctx->current_file_pos;
    ZefInfoEntry* list = nullptr;
    ASSERT_EQ(zefReader_getIndexInfo(&info, &list), 8);
    EXPECT_STREQ(list[0].name, "index_type");
    EXPECT_EQ(std::string(list[0].value), std::to_string(GetParam()));
    EXPECT_STREQ(list[1].name, "channel");
    EXPECT_STREQ(list[1].value, "5");
    EXPECT_STREQ(list[2].name, "size");
    // Camera and time do not change the length of a record, so one built from the default spec has
    // the expected size.
    EXPECT_EQ(std::string(list[2].value), std::to_string(zef_test::video_record(zef_test::StoreVideoSpec{}).size()));
    EXPECT_STREQ(list[3].name, "entryTime");
    EXPECT_STREQ(list[3].value, "1700000001");
    EXPECT_STREQ(list[4].name, "msOffset");
    EXPECT_STREQ(list[4].value, "1234");
    EXPECT_STREQ(list[5].name, "flags");
    // Only layout 1 loses the 0x200 bit; the others must give back the flags in full.
    EXPECT_STREQ(list[5].value, GetParam() == 1 ? "0x40" : "0x240");
    EXPECT_STREQ(list[6].name, "currentFrame");
    // The position counts from 0, so the second of three records is listed as 1.
    EXPECT_STREQ(list[6].value, "1");
    EXPECT_STREQ(list[7].name, "totalFrames");
    EXPECT_STREQ(list[7].value, "3");
    zefReader_freeIndexInfo(list);
    EXPECT_EQ(ctx->current_entry, 1);
    EXPECT_EQ(ctx->current_file_pos, file_pos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, IndexListingLayouts, ::testing::Values(1, 2, 4, 5));

TEST_F(OpenFileListing, IndexListingOfAFileWithoutIndexIsHandedOutEmpty) {
    open(make_file(5, false));
    ZefInfoEntry* list = nullptr;
    // A missing index is not an error: the result is 0 rather than -1, and the list is a real one
    // whose first name is empty, which the caller still has to free.
    EXPECT_EQ(zefReader_getIndexInfo(&info, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0].name, "");
    zefReader_freeIndexInfo(list);
}

TEST(IndexListing, NoRecordOrNoStateIsAFailure) {
    ZefInfoEntry* list = nullptr;
    EXPECT_EQ(zefReader_getIndexInfo(nullptr, &list), -1);
    FrameInfo stateless{};
    EXPECT_EQ(zefReader_getIndexInfo(&stateless, &list), -1);
    // After a failure there is no list, so nothing needs freeing.
    EXPECT_EQ(list, nullptr);
}

TEST_F(OpenFileListing, FileListingReportsTheOpenedFile) {
    std::string path = make_file(5);
    open(path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ZefInfoEntry* list = nullptr;
    // The 26 fixed rows are 11 of the context, 7 of the file header and 8 of the data header; one
    // mask per data type follows.
    ASSERT_EQ(zefReader_getFileInfo(&info, &list), 26 + 16);  // the store writes 16 data types
    EXPECT_STREQ(list[0].name, "file_size");
    EXPECT_EQ(std::string(list[0].value), std::to_string(st.st_size));
    EXPECT_STREQ(list[5].name, "mode");
    EXPECT_STREQ(list[5].value, "1");  // a reader context
    // Row 11 is the magic number of the file header and row 18 that of the data header, the first
    // row of each block.
    EXPECT_STREQ(list[11].value, "0x0046455a");
    EXPECT_STREQ(list[18].value, "0x00544144");
    EXPECT_STREQ(list[19].name, "data->n_entries");
    EXPECT_STREQ(list[19].value, "3");
    // The last row: masks start at row 26, so mask 15 is row 41.
    EXPECT_STREQ(list[41].name, "data->sequence_mask[15]");
    zefReader_freeFileInfo(list);
}

}  // namespace
