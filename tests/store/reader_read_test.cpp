// Reading records through the cursor, and the index order after loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "services/log.h"
#include "store/partition.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

// Keeps one open partition per test. open() turns a recipe into a file and a context, the tests
// move the cursor with partition_set_position and read through ctx_, and TearDown closes whatever
// is open last. A test that opens a file by itself must store the context in ctx_ to have it
// closed.
class ReadFixture : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = make_temp_subdir("read"); }
    void TearDown() override { partition_close(ctx_); }

    PartitionContext* open(const ZefFileRecipe& s, const char* name = "r.zef") {
        path_ = dir_ + "/" + name;
        file_ = build_zef(s);
        write_bytes(path_, file_);
        // Lets a test call open() repeatedly, as the loop over index types does. On the first call
        // ctx_ is null, which partition_close accepts.
        partition_close(ctx_);
        ctx_ = partition_open(path_.c_str(), 0);
        return ctx_;
    }
    // Records of distinct times, payload bytes telling them apart.
    static ZefFileRecipe records(int n, int index_type = 5) {
        ZefFileRecipe s;
        s.index_type = index_type;
        for (int i = 0; i < n; ++i) {
            StoreVideoSpec v;
            v.time = 1600000000 + static_cast<uint32_t>(i);
            // Record 1 gets 7 ms, the value IndexInfoStaysInsideTheIndexAndToleratesNullOutputs
            // expects.
            v.ms = static_cast<uint32_t>(i * 7 % 1000);
            // Every record has a different length, so a read that uses a neighbour's size returns
            // the wrong count.
            v.payload = 10 + static_cast<uint32_t>(i);
            // The first payload byte, buf[sizeof(PicHeader)], equals the record number. It repeats
            // after 256 records.
            v.fill = static_cast<uint8_t>(i);
            s.records.push_back(video_record(v));
        }
        // Uses the gap the recipe has now. A caller that sets data_gap later must compute the
        // entries again.
        s.entries = entries_for(s.records, s.data_gap);
        return s;
    }

    std::string dir_, path_;
    Bytes file_;
    PartitionContext* ctx_ = nullptr;
};

TEST_F(ReadFixture, ReadsEveryRecordInCursorOrder) {
    for (int type = 1; type <= 5; ++type) {
        ZefFileRecipe s = records(6, type);
        ASSERT_NE(open(s), nullptr) << type;
        for (int i = 0; i < 6; ++i) {
            partition_set_position(ctx_, i);
            uint8_t buf[512];
            ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[i].size()));
            EXPECT_TRUE(std::equal(s.records[i].begin(), s.records[i].end(), buf)) << type << " " << i;
            // Reading does not advance the cursor; the caller moves it for each record.
            EXPECT_EQ(ctx_->current_entry, i);
        }
        // Any cursor value is accepted when set, and it is the read that refuses it: 6 is just
        // past the last of six entries, -1 is before the first.
        partition_set_position(ctx_, 6);
        uint8_t buf[512];
        EXPECT_EQ(partition_read_entry(ctx_, buf, sizeof buf), -3);
        partition_set_position(ctx_, -1);
        EXPECT_EQ(partition_read_entry(ctx_, buf, sizeof buf), -3);
    }
}

TEST_F(ReadFixture, GapsBeforeRecordsAndEntriesAreHonoured) {
    ZefFileRecipe s = records(3);
    s.data_gap = 12;
    s.index_gap = 8;
    // The offsets made by records() do not include the gap of 12 set above, so the entries are
    // recomputed.
    s.entries = entries_for(s.records, s.data_gap);
    ASSERT_NE(open(s), nullptr);
    // 28 + 24 bytes of header and table, 160 of data header and the gap of 12 put the first record
    // at 224.
    EXPECT_EQ(ctx_->current_file_pos, 52 + 160 + 12);
    uint8_t buf[512];
    partition_set_position(ctx_, 2);
    ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[2].size()));
    EXPECT_EQ(buf[sizeof(PicHeader)], 2);
}

TEST_F(ReadFixture, ShortBufferGetsTheRecordStartAndTheNextReadSeeks) {
    ZefFileRecipe s = records(2);
    ASSERT_NE(open(s), nullptr);
    uint8_t buf[512];
    ASSERT_EQ(partition_read_entry(ctx_, buf, 100), 100);
    EXPECT_TRUE(std::equal(s.records[0].begin(), s.records[0].begin() + 100, buf));
    // The position stops after the 100 bytes delivered, at 312, and not at the end of the record.
    EXPECT_EQ(ctx_->current_file_pos, 52 + 160 + 100);
    // The same entry again: the file position is in the middle of the record, so without a seek
    // back to 212 this would return its tail.
    ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[0].size()));
    EXPECT_TRUE(std::equal(s.records[0].begin(), s.records[0].end(), buf));
    // Sequential: the next record needs no seek and lands right.
    partition_set_position(ctx_, 1);
    ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[1].size()));
    EXPECT_TRUE(std::equal(s.records[1].begin(), s.records[1].end(), buf));
}

TEST_F(ReadFixture, TruncatedRecordFailsAloneAndLeavesTheContextUsable) {
    // An index placed in front of the records, so that cutting the file
    // shortens only the last record.
    ZefFileRecipe s = records(3);
    Bytes f = build_zef(s);
    // Move the index of the built file to just after the table: rebuild by hand.
    SectionEntry data, index;
    std::memcpy(&data, f.data() + 28, 12);
    std::memcpy(&index, f.data() + 40, 12);
    Bytes moved(f.begin(), f.begin() + 52);
    // The section sizes cover the sections' own headers, so each copy takes a header together with
    // its contents. The new order is table, index, data.
    moved.insert(moved.end(), f.begin() + index.offset, f.begin() + index.offset + index.size);
    moved.insert(moved.end(), f.begin() + data.offset, f.begin() + data.offset + data.size);
    index.offset = 52;
    // The index entries need no change although the records move, since their offsets are relative
    // to the data section.
    data.offset = 52 + index.size;
    std::memcpy(moved.data() + 28, &data, 12);
    std::memcpy(moved.data() + 40, &index, 12);
    // Takes the last 5 bytes of the third record; the index and the other two records stay whole.
    moved.resize(moved.size() - 5);
    path_ = dir_ + "/cut.zef";
    write_bytes(path_, moved);
    // Opened directly, because open() would rebuild the file from the recipe and undo the cut.
    // ctx_ is still null here, so no earlier context is lost.
    ctx_ = partition_open(path_.c_str(), 0);
    ASSERT_NE(ctx_, nullptr);
    uint8_t buf[512];
    partition_set_position(ctx_, 2);
    EXPECT_EQ(partition_read_entry(ctx_, buf, sizeof buf), -1);
    partition_set_position(ctx_, 1);
    // The failed read must not leave a file position that the next read trusts: record 1 has to
    // come back whole.
    ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[1].size()));
    EXPECT_TRUE(std::equal(s.records[1].begin(), s.records[1].end(), buf));
}

// Five entries in reverse order need 4 + 3 + 2 + 1 = 10 swaps. Four passes do the swapping and a
// fifth finds nothing left to do, hence 5 passes in the message.
TEST_F(ReadFixture, DescendingIndexIsSortedWithBothMessages) {
    ZefFileRecipe s = records(5);
    std::reverse(s.entries.begin(), s.entries.end());
    LogCapture log;
    ASSERT_NE(open(s), nullptr);
    EXPECT_TRUE(log.has("PARTITION: bubblesort, first swap at i = 4, j=1, x0=0, x1=1\n", LOG_DEBUG));
    EXPECT_TRUE(log.has("PARTITION: bubblesort 5 items took 10 swaps and 5 passes, running time 0 ms\n", LOG_DEBUG));
    // One line for the first swap and one summary; the other nine swaps are not logged.
    EXPECT_EQ(log.count_containing("bubblesort"), 2);
    for (int i = 0; i < 5; ++i) {
        partition_set_position(ctx_, i);
        uint32_t time = 0;
        // The return value is the entry's record offset. Checking it along with the time shows
        // that whole entries were moved, not just their sort keys.
        EXPECT_EQ(partition_get_index_info(ctx_, 0, nullptr, nullptr, &time, nullptr, nullptr, nullptr),
                  static_cast<int>(entries_for(s.records)[i].offset));
        EXPECT_EQ(time, 1600000000u + i);
    }
}

TEST_F(ReadFixture, EqualTimesKeepFileOrderAndSortedIndexIsSilent) {
    ZefFileRecipe s = records(4);
    for (auto& e : s.entries) {
        e.time = 1600000000;
        e.ms = 5;
    }
    LogCapture log;
    ASSERT_NE(open(s), nullptr);
    // Equal keys must not count as out of order: a comparison that swapped them would log a first
    // swap and change the file order.
    EXPECT_EQ(log.count_containing("bubblesort"), 0);
    for (int i = 0; i < 4; ++i) {
        partition_set_position(ctx_, i);
        // With all times equal, only the offset can tell the entries apart.
        EXPECT_EQ(partition_get_index_info(ctx_, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  static_cast<int>(s.entries[i].offset));
    }
}

TEST_F(ReadFixture, FixedSizePartitionWithIndexAtTheEnd) {
    ZefFileRecipe s = records(4);
    s.fixed_size = 8192;
    s.text.present = true;
    s.text.payload = "notes";
    ASSERT_NE(open(s), nullptr);
    EXPECT_EQ(ctx_->file_size, 8192);
    // The index is pushed against the end of the file: 8192 - 24 - 256 = 7912, far behind the
    // records. The reader has to find it through the table and not by following on from the data.
    EXPECT_EQ(ctx_->sections[ctx_->section_slot[SECTION_INDEX]].offset, 8192 - 24 - 4 * 64);
    EXPECT_EQ(ctx_->text.length, 5);
    uint8_t buf[512];
    partition_set_position(ctx_, 3);
    ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[3].size()));
    EXPECT_EQ(buf[sizeof(PicHeader)], 3);
}

TEST_F(ReadFixture, IndexInfoStaysInsideTheIndexAndToleratesNullOutputs) {
    ZefFileRecipe s = records(2);
    s.entries[1].channel = 7;
    // A value with bits above the low byte, so flags cut to 8 bits would be noticed.
    s.entries[1].flags = 0x2040;
    ASSERT_NE(open(s), nullptr);
    partition_set_position(ctx_, 1);
    int channel = -1, ms = -1;
    uint32_t size = 0, time = 0, flags = 0;
    uint8_t text[34];
    EXPECT_EQ(partition_get_index_info(ctx_, 0, &channel, &size, &time, &ms, &flags, text),
              static_cast<int>(s.entries[1].offset));
    EXPECT_EQ(channel, 7);
    EXPECT_EQ(size, s.entries[1].size);
    EXPECT_EQ(ms, 7);
    EXPECT_EQ(flags, 0x2040u);
    // Every output may be null at once, and the record offset is still returned.
    EXPECT_EQ(partition_get_index_info(ctx_, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              static_cast<int>(s.entries[1].offset));
    LogCapture log;
    // Just past the end, before the start and far outside. Each is refused with -1 and a message
    // of its own, which makes the three lines counted below.
    for (int bad : {2, -1, 1000000}) {
        partition_set_position(ctx_, bad);
        EXPECT_EQ(partition_get_index_info(ctx_, 0, &channel, &size, &time, &ms, &flags, text), -1);
    }
    EXPECT_TRUE(log.has("PARTITION: partition_get_index_info - entry 2 outside 0..1.\n", LOG_DEBUG));
    EXPECT_EQ(log.count_containing("outside"), 3);
}

// The step between entries is the entry_size of the index header, here 20, not the 16 bytes a type
// 1 entry fills. Stepping by 16 would start the second entry on the 0xEE filler. The entries are
// reversed so that sorting has to move them at the same 20-byte step.
TEST_F(ReadFixture, LargerEntriesThanTheLayoutAreSteppedOver) {
    ZefFileRecipe s = records(3, 1);
    std::reverse(s.entries.begin(), s.entries.end());
    for (const EntryValues& v : s.entries) {
        Bytes e = encode_entry(1, v);
        e.resize(20, 0xEE);  // 4 bytes of the recorder's own after each entry
        s.raw_index.insert(s.raw_index.end(), e.begin(), e.end());
    }
    // With the index given as raw bytes, its header values are set by hand and must match them: 3
    // entries of 20 bytes.
    s.entry_size = 20;
    s.n_entries = 3;
    ASSERT_NE(open(s), nullptr);
    uint8_t buf[512];
    for (int i = 0; i < 3; ++i) {
        partition_set_position(ctx_, i);
        ASSERT_EQ(partition_read_entry(ctx_, buf, sizeof buf), static_cast<int>(s.records[i].size()));
        EXPECT_EQ(buf[sizeof(PicHeader)], i);
    }
}

}  // namespace
