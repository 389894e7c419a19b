// The partition writer, judged by the reader: round trips, file sizes, the
// step to the next file, masks, reuse of existing files and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "services/log.h"
#include "store/partition.h"
#include "support/file_size_limit.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

constexpr uint32_t MiB = 1048576;

// Gives -1 when stat fails, so a test can tell an absent file from an empty one, which gives 0.
off_t size_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// One context at a time runs through ctx_: start sets it, write uses it, finish closes and clears
// it. start overwrites ctx_ without closing what it held, so a test that starts twice must call
// finish in between. TearDown closes whatever a test left open, which lets a failed ASSERT leave
// the test early.
class WriterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        partition_set_size_mb(5);
        // A path without an ending: the writer adds ".zef" for the first file and "_001.zef",
        // "_002.zef" and so on for those after it.
        base_ = make_temp_subdir("write") + "/B";
    }
    void TearDown() override {
        partition_close_write(ctx_);
        // The size is set outside the context and outlives it, so the 5 MiB used here must not
        // carry over into later tests.
        partition_set_size_mb(50);
    }
    PartitionContext* start(int max_entries = 100, int sections = PARTITION_WANT_DATA | PARTITION_WANT_INDEX) {
        ctx_ = partition_write_initialise(base_.c_str(), sections, max_entries, 5);
        return ctx_;
    }
    int write(const Bytes& r, int type, int channel = 0) {
        uint32_t time = 0;
        // The caller's time must match the one inside the record. It is taken from byte 44 of a
        // record that starts with 0x11 and from byte 20 of others, so a record needs at least 24
        // bytes. memcpy reads it without regard to alignment.
        std::memcpy(&time, r.size() >= 48 && r[0] == 0x11 ? &r[44] : &r[20], 4);
        return partition_write_data(ctx_, r.data(), static_cast<int>(r.size()), time, channel, type);
    }
    void finish() {
        partition_close_write(ctx_);
        ctx_ = nullptr;
    }
    // Every record of a finished file, in index order.
    static std::vector<Bytes> read_back(const std::string& path) {
        std::vector<Bytes> out;
        PartitionContext* r = partition_open(path.c_str(), 0);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // vector, hence EXPECT followed by an explicit return.
        EXPECT_NE(r, nullptr) << path;
        if (!r) return out;
        for (int i = 0; i < r->index.n_entries; ++i) {
            partition_set_position(r, i);
            Bytes buf(1 << 20);
            const int n = partition_read_entry(r, buf.data(), static_cast<int>(buf.size()));
            EXPECT_GE(n, 0);
            // A failed read still adds an empty record, so the result has as many elements as the
            // index has entries and later records keep their places.
            buf.resize(n < 0 ? 0 : static_cast<size_t>(n));
            out.push_back(buf);
        }
        partition_close(r);
        return out;
    }

    std::string base_;
    PartitionContext* ctx_ = nullptr;
};

// The text puts frame number 99 into the picture, which the index checks look for. The payload is
// filled with the low byte of the time, so pictures with times 1 and 2 differ in content and a
// mix-up shows when records are compared.
Bytes video(uint32_t time, uint32_t ms, int vid_format = 0, int cam = 1, uint32_t payload = 100) {
    StoreVideoSpec v;
    v.time = time;
    v.ms = ms;
    v.vid_format = vid_format;
    v.cam = cam;
    v.payload = payload;
    v.text = "Actmask:0x0001,0x0002,0x0003,0x0004,0x0005,0x0006,0x0007,0x0008,0x0009,0x000A,0x000B,0x000C,0x000D,"
             "0x000E,0x000F,0x0010 FrameNum: 00000099";
    v.fill = static_cast<uint8_t>(time);
    return video_record(v);
}

TEST_F(WriterFixture, EveryRecordKindRoundTrips) {
    ASSERT_NE(start(), nullptr);
    const std::vector<Bytes> records = {video(100, 10, 0, 1), video(101, 20, 3, 2), video(102, 30, 2, 2),
                                        audio_record(2, 103, 40, 64), video(104, 50, 7, 32), video(105, 60, 12, 4)};
    const int types[] = {0, 3, 2, 4, 7, 12};
    // Each channel is one below the number given to the builder: 1 gives 0, 32 gives 31. Channel
    // 31 is the highest that still has a mask bit.
    const int channels[] = {0, 1, 1, 1, 31, 3};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(write(records[i], types[i], channels[i]), static_cast<int>(records[i].size()));
    finish();
    EXPECT_EQ(read_back(base_ + ".zef"), records);

    PartitionContext* r = partition_open((base_ + ".zef").c_str(), 0);
    ASSERT_NE(r, nullptr);
    // Expected index flags in record order: formats 0, 3, 2, 7 and 12 stand as 0, 0x20, 0x40,
    // 0x2000 and 0x40000, and audio as 0x2.
    const uint32_t flags[] = {0, 0x20, 0x40, 0x2, 0x2000, 0x40000};
    for (int i = 0; i < 6; ++i) {
        partition_set_position(r, i);
        int channel, ms;
        uint32_t size, time, f;
        uint8_t frame_no[4];
        ASSERT_GT(partition_get_index_info(r, 1, &channel, &size, &time, &ms, &f, frame_no), 0);
        EXPECT_EQ(channel, channels[i]);
        EXPECT_EQ(time, 100u + i);
        EXPECT_EQ(ms, 10 * (i + 1));
        EXPECT_EQ(f, flags[i]);
        // Record 3 is the audio, which carries no text and so no frame number.
        EXPECT_EQ(frame_no[0], i == 3 ? 0 : 99);
    }
    // The mask gathers the type values themselves, not one bit for each type: 3 | 2 | 4 | 7 | 12
    // is 15, and type 0 leaves no trace in it.
    EXPECT_EQ(r->data.data_type_mask, 0 | 3 | 2 | 4 | 7 | 12);
    EXPECT_EQ(r->data.first_data_time, 100u);
    EXPECT_EQ(r->data.last_data_time, 105u);
    EXPECT_EQ(r->header.first_data_time, 100);
    EXPECT_EQ(r->data.n_entries, 6);
    EXPECT_EQ(r->data.n_data_types, 16);
    partition_close(r);
}

TEST_F(WriterFixture, FileEndsExactlyAfterItsIndex) {
    LogCapture log;
    ASSERT_NE(start(), nullptr);
    // Opening the first file goes through the same step function as a change of file, with the
    // number staying at 0.
    EXPECT_TRUE(log.has("PARTITION: partition_step_write_file 0 => 0\n", LOG_DEBUG));
    EXPECT_TRUE(log.has("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!PARTITION: partition_extend_file, to extend (" + base_ +
                            ".zef) 5242880\n",
                        LOG_DEBUG));
    // The file has its full size before the first record arrives; finish later cuts it to what is
    // used.
    EXPECT_EQ(size_of(base_ + ".zef"), 5 * static_cast<off_t>(MiB));
    const Bytes a = video(1, 0), b = audio_record(1, 2, 0, 33), c = video(3, 0, 2, 1, 7);
    write(a, 0);
    write(b, 4);
    write(c, 2);
    finish();
    const size_t records = a.size() + b.size() + c.size();
    const Bytes f = read_bytes(base_ + ".zef");
    // The layout in order: a 28-byte file header, two section entries of 12 bytes, a 160-byte data
    // header, the records, a 24-byte index header and 64 bytes for each entry. An exact sum leaves
    // no room for padding between records or for a rest of the pre-sized space.
    ASSERT_EQ(f.size(), 28 + 24 + 160 + records + 24 + 3 * 64);
    SectionEntry data, index;
    std::memcpy(&data, &f[28], 12);
    std::memcpy(&index, &f[40], 12);
    EXPECT_EQ(data.type, 1u);
    EXPECT_EQ(data.offset, 52);
    EXPECT_EQ(data.size, static_cast<int32_t>(160 + records));
    EXPECT_EQ(index.type, 2u);
    // The index section begins right behind the last record, so its offset is known only when the
    // file is finished.
    EXPECT_EQ(index.offset, static_cast<int32_t>(52 + 160 + records));
    EXPECT_EQ(index.size, 24 + 3 * 64);
    DataHeader dh;
    std::memcpy(&dh, &f[52], sizeof dh);
    // Read from the file rather than the context: the mask, here 6, must have reached the disk by
    // the time the file is closed.
    EXPECT_EQ(dh.data_type_mask, 0 | 4 | 2);
}

TEST_F(WriterFixture, MaxEntriesStartsTheNextFile) {
    LogCapture log;
    ASSERT_NE(start(2), nullptr);
    const std::vector<Bytes> r = {video(10, 0, 3, 1), video(11, 0, 3, 3), video(12, 0, 3, 1)};
    // Channels 2, 0 and 1 set the bits 4, 1 and 2, which add up to 0x7. With two entries allowed,
    // the third write is the one that moves to the next file.
    write(r[0], 3, 2);
    write(r[1], 3, 0);
    write(r[2], 3, 1);
    EXPECT_TRUE(log.has("PARTITION: partition_step_write_file 0 => 1\n", LOG_DEBUG));
    // Mask bits gather over the whole recording.
    EXPECT_EQ(ctx_->data.sequence_mask[3], 0x7u);
    finish();
    EXPECT_EQ(read_back(base_ + ".zef"), std::vector<Bytes>(r.begin(), r.begin() + 2));
    EXPECT_EQ(read_back(base_ + "_001.zef"), std::vector<Bytes>(r.begin() + 2, r.end()));
    PartitionContext* second = partition_open((base_ + "_001.zef").c_str(), 0);
    ASSERT_NE(second, nullptr);
    // This file holds a record of channel 1 alone, yet its mask has the bits of all three. The
    // first time and the entry count, in contrast, start anew with each file.
    EXPECT_EQ(second->data.sequence_mask[3], 0x7u);
    EXPECT_EQ(second->data.first_data_time, 12u);
    EXPECT_EQ(second->header.first_data_time, 12);
    EXPECT_EQ(second->index.n_entries, 1);
    partition_close(second);
}

// The in-memory index is reused for every file: an entry of a later file
// must not keep bytes of the entry that stood in its slot before.
TEST_F(WriterFixture, LaterFilesKeepNoBytesOfEarlierEntries) {
    // With one entry allowed, each write after the first opens a new file, so the four records
    // land in .zef, _001, _002 and _003 and all use the same index slot in memory.
    ASSERT_NE(start(1), nullptr);
    StoreVideoSpec v;
    v.time = 20;
    v.utc_offset = -120;
    v.text = "FrameNum: 00000099";
    const Bytes picture = video_record(v), audio = audio_record(1, 21, 0, 40);
    Bytes unknown = picture;
    unknown[0] = 0x42;  // no known kind: stored, its entry left empty
    ASSERT_GT(write(picture, 0), 0);
    ASSERT_GT(write(audio, 4), 0);
    ASSERT_GT(write(picture, 0), 0);
    ASSERT_GT(write(unknown, 0), 0);
    finish();
    // Each file ends with its one 64-byte entry.
    auto last_entry = [&](const char* suffix) {
        const Bytes f = read_bytes(base_ + suffix);
        // A file too short for an entry gives empty bytes, which fail the comparisons below
        // instead of reading before the start of the buffer.
        return f.size() < 64 ? Bytes() : Bytes(f.end() - 64, f.end());
    };
    const Bytes first = last_entry(".zef");
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(first[56], 99);  // the picture's frame number
    // Audio: offset, length, time, channel, flags and milliseconds; the utc
    // offset, activity mask and frame number are zero.
    Bytes rest = last_entry("_001.zef");
    ASSERT_EQ(rest.size(), 64u);
    // Byte 16 is the low byte of the flags, 0x2 for audio.
    EXPECT_EQ(rest[16], 2);
    // Clears the fields an audio entry does fill, bytes 0 to 19 and the milliseconds at 60.
    // Whatever is left over must come from the picture before it, such as its utc offset of -120
    // or frame number 99.
    std::memset(&rest[0], 0, 20);
    std::memset(&rest[60], 0, 2);
    EXPECT_EQ(rest, Bytes(64, 0));
    // The entry before this one belonged to a picture, so an all-zero entry shows that the slot
    // was cleared even though nothing was then filled in.
    EXPECT_EQ(last_entry("_003.zef"), Bytes(64, 0));
}

TEST_F(WriterFixture, FullFileStartsTheNextFile) {
    // The entry limit is set too high to matter. Space for 100000 entries of 64 bytes would be
    // 6400000 bytes, more than the whole file, so the writer can count only the entries it really
    // has when it judges the room left.
    ASSERT_NE(start(100000), nullptr);
    const Bytes big = video(1, 0, 0, 1, MiB);
    int written = 0;
    while (written < 6) write(big, 0), ++written;
    finish();
    // Four records of 1 MiB and their entries fit into 5 MiB, the fifth not.
    EXPECT_EQ(read_back(base_ + ".zef").size(), 4u);
    EXPECT_EQ(read_back(base_ + "_001.zef").size(), 2u);
    EXPECT_LE(size_of(base_ + ".zef"), 5 * static_cast<off_t>(MiB));
}

TEST_F(WriterFixture, RecordsOutOfOrderAreIndexedInTimeOrder) {
    ASSERT_NE(start(), nullptr);
    // b and d have the same time and the same bytes: a duplicate gets an entry of its own and is
    // not merged with the first.
    const Bytes a = video(10, 500), b = video(10, 200), c = video(9, 900), d = video(10, 200);
    for (const Bytes* r : {&a, &b, &c, &d}) write(*r, 0);
    finish();
    EXPECT_EQ(read_back(base_ + ".zef"), (std::vector<Bytes>{c, b, d, a}));
    // The records themselves stand in arrival order.
    const Bytes f = read_bytes(base_ + ".zef");
    // Byte 212 is 28 + 24 + 160, where the first record begins. It is a, written first although
    // its entry comes last.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), f.begin() + 212));
}

TEST_F(WriterFixture, MasksOnlyForTypesBelow16AndChannelsBelow32) {
    ASSERT_NE(start(), nullptr);
    const Bytes r = video(1, 0);
    // Type 16 and the channels 32 and -1 lie just outside the mask, 16 words of 32 bits. Such
    // records are stored and indexed all the same and merely set no bit, so of the four writes
    // only type 3 with channel 5 leaves one.
    EXPECT_GT(write(r, 16, 0), 0);
    EXPECT_GT(write(r, 3, 32), 0);
    EXPECT_GT(write(r, 3, -1), 0);
    EXPECT_GT(write(r, 3, 5), 0);
    for (int t = 0; t < 16; ++t) EXPECT_EQ(ctx_->data.sequence_mask[t], t == 3 ? 1u << 5 : 0u) << t;
    finish();
    EXPECT_EQ(read_back(base_ + ".zef").size(), 4u);
}

TEST_F(WriterFixture, ExistingFilesAreReusedOrReplaced) {
    // Shorter than the partition size: replaced by a fresh pre-sized file.
    write_bytes(base_ + ".zef", Bytes(1000, 0xEE));
    {
        // Ends with this block, so the second part counts its log messages from zero.
        LogCapture log;
        ASSERT_NE(start(), nullptr);
        EXPECT_EQ(log.count_containing("partition_extend_file"), 1);
        finish();
    }
    // A recording without records still gets its headers and an empty index, 236 bytes together.
    EXPECT_EQ(size_of(base_ + ".zef"), 28 + 24 + 160 + 24);
    // At least as long: used unchanged and cut when finished.
    Bytes old(6 * MiB, 0xEE);
    write_bytes(base_ + ".zef", old);
    LogCapture log;
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(log.count_containing("partition_extend_file"), 0);
    // The context takes over the length of the existing file, 6 MiB, and not the 5 MiB that are
    // set.
    EXPECT_EQ(ctx_->file_size, static_cast<int32_t>(6 * MiB));
    const Bytes r = video(5, 5);
    write(r, 0);
    finish();
    EXPECT_EQ(size_of(base_ + ".zef"), static_cast<off_t>(28 + 24 + 160 + r.size() + 24 + 64));
    EXPECT_EQ(read_back(base_ + ".zef"), std::vector<Bytes>{r});
}

TEST_F(WriterFixture, PartitionSizeIsKeptWithinFiveToFiftyMiB) {
    struct Case {
        int setting, megabytes;
    };
    // Values outside the range move to the nearer end, 4 to 5 and 51 to 50, while 6 and the end
    // value 50 stay as they are.
    for (const Case c : {Case{3, 5}, Case{4, 5}, Case{-7, 5}, Case{6, 6}, Case{50, 50}, Case{51, 50}}) {
        partition_set_size_mb(c.setting);
        ASSERT_NE(start(), nullptr);
        EXPECT_EQ(partition_get_size_mb(), c.megabytes);
        EXPECT_EQ(ctx_->file_size, static_cast<int32_t>(c.megabytes * MiB));
        finish();
        ::unlink((base_ + ".zef").c_str());
    }
}

TEST_F(WriterFixture, RefusedSettingsAndMissingSections) {
    // The first four calls each break one rule: a last argument of 6, a section bit beyond the
    // five in 0x1F, room for no entries, and a path of 600 characters.
    EXPECT_EQ(partition_write_initialise(base_.c_str(), 3, 10, 6), nullptr);
    EXPECT_EQ(partition_write_initialise(base_.c_str(), 0x20, 10, 5), nullptr);
    EXPECT_EQ(partition_write_initialise(base_.c_str(), 3, 0, 5), nullptr);
    EXPECT_EQ(partition_write_initialise(std::string(600, 'x').c_str(), 3, 10, 5), nullptr);
    LogCapture log;
    const std::string nowhere = base_ + "/no/such/dir";
    EXPECT_EQ(partition_write_initialise(nowhere.c_str(), 3, 10, 5), nullptr);
    EXPECT_TRUE(log.has("PARTITION: partition_step_write_file, failed fopen (" + nowhere + ".zef)\n", LOG_DEBUG));

    // A file with a data section but no index can be opened, yet a write to it is refused, since
    // the record could not be indexed.
    ASSERT_NE(start(10, PARTITION_WANT_DATA), nullptr);
    const Bytes r = video(1, 1);
    EXPECT_EQ(write(r, 0), -1);
    EXPECT_TRUE(log.has("partition_write_data aborted, data section = 0, index section = -1\n", LOG_DEBUG));
}

TEST_F(WriterFixture, AllFiveSectionsGiveAFileTheReaderAccepts) {
    ASSERT_NE(start(10, 0x1F), nullptr);
    const Bytes r = video(7, 7);
    write(r, 0);
    finish();
    // Starts after finish, so it holds the messages of the reader alone.
    LogCapture log;
    EXPECT_EQ(read_back(base_ + ".zef"), std::vector<Bytes>{r});
    EXPECT_EQ(log.count_containing("Invalid"), 0);
    // Five section entries take 60 bytes instead of 24, and the three sections besides data and
    // index add 20 bytes each: 396 bytes plus the record.
    EXPECT_EQ(size_of(base_ + ".zef"), static_cast<off_t>(28 + 5 * 12 + 160 + r.size() + 24 + 64 + 3 * 20));
}

TEST_F(WriterFixture, RecordTooLargeForAnEmptyFileIsRefused) {
    ASSERT_NE(start(), nullptr);
    LogCapture log;
    // The payload alone is as large as the whole partition, so no file of this size can hold it
    // beside the headers.
    const Bytes huge = video(1, 0, 0, 1, 5 * MiB);
    EXPECT_EQ(write(huge, 0), -1);
    EXPECT_EQ(log.count_containing("does not fit"), 1);
    EXPECT_EQ(size_of(base_ + "_001.zef"), -1);  // no empty file started for it
    const Bytes small = video(2, 0);
    EXPECT_EQ(write(small, 0), static_cast<int>(small.size()));
    // Once the file holds records, the oversized one moves on, then is refused.
    EXPECT_EQ(write(huge, 0), -1);
    // The refused record had already caused the step, so _001 is open and empty and this record
    // becomes its first.
    EXPECT_EQ(write(small, 0), static_cast<int>(small.size()));
    finish();
    EXPECT_EQ(read_back(base_ + ".zef"), std::vector<Bytes>{small});
    EXPECT_EQ(read_back(base_ + "_001.zef"), std::vector<Bytes>{small});
}

TEST_F(WriterFixture, FailedStepIsRetriedWithTheNextNumber) {
    ASSERT_EQ(::mkdir((base_ + "_001.zef").c_str(), 0777), 0);  // cannot become a file
    ASSERT_NE(start(1), nullptr);
    const Bytes r = video(1, 0);
    write(r, 0);
    LogCapture log;
    // The failed step costs this record, but the file number has moved on to 1. The next write
    // therefore steps from 1 to 2 and does not run into the directory again.
    EXPECT_EQ(write(r, 0), -1);
    EXPECT_TRUE(log.has("PARTITION: partition_step_write_file failed\n", LOG_DEBUG));
    EXPECT_EQ(write(r, 0), static_cast<int>(r.size()));
    EXPECT_TRUE(log.has("PARTITION: partition_step_write_file 1 => 2\n", LOG_DEBUG));
    finish();
    EXPECT_EQ(read_back(base_ + ".zef").size(), 1u);
    EXPECT_EQ(read_back(base_ + "_002.zef").size(), 1u);
}

// One write per record, none kept back: a record whose write returned is in
// the file even when the process is killed the moment after (recovery
// rebuilds the index from such records).
TEST_F(WriterFixture, ARecordWhoseWriteReturnedSurvivesAKill) {
    const std::vector<Bytes> r = {video(1, 0, 0, 1, 700), video(2, 0, 0, 1, 300), video(3, 0, 0, 1, 5000)};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test program, so it ends by signal or by _exit, which
    // skips exit handlers and buffered output. Status 1 means a write failed, 2 that the signal
    // did not end it.
    if (child == 0) {
        PartitionContext* ctx = partition_write_initialise(base_.c_str(), 3, 100, 5);
        for (const Bytes& b : r)
            if (!ctx ||
                partition_write_data(ctx, b.data(), static_cast<int>(b.size()), 1, 0, 0) != static_cast<int>(b.size()))
                ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    const Bytes f = read_bytes(base_ + ".zef");
    // No index was written, so read_back is of no use here; the records are found by adding up
    // their sizes from byte 212.
    size_t at = 28 + 24 + 160;
    for (size_t i = 0; i < r.size(); ++i) {
        ASSERT_GE(f.size(), at + r[i].size());
        EXPECT_TRUE(std::equal(r[i].begin(), r[i].end(), f.begin() + static_cast<long>(at))) << "record " << i;
        at += r[i].size();
    }
}

// A write that the system cuts short (here: the file size limit) must leave
// no index entry for the missing bytes, and the recording must go on intact.
TEST_F(WriterFixture, ShortWriteLeavesTheFileConsistent) {
    ASSERT_NE(start(), nullptr);
    const std::vector<Bytes> r = {video(1, 0, 0, 1, 1000), video(2, 0, 0, 1, 1000), video(3, 0, 0, 1, 1000),
                                  video(4, 0, 0, 1, 1000), video(5, 0, 0, 1, 1000)};
    for (int i = 0; i < 3; ++i) ASSERT_GT(write(r[i], 0), 0);

    int failed = 0;
    {
        FileSizeLimit limit;
        // The limit falls 500 bytes into the fourth record, far below the pre-sized end of the
        // file: the system writes up to the limit and refuses the rest. It is lifted at the end of
        // the block, before the next write and finish need it.
        ASSERT_TRUE(limit.limit_to(52 + 160 + 3 * r[0].size() + 500));  // the fourth record stops halfway
        // Type 2 and channel 3 are used by no other write here, so a mask touched before the write
        // succeeded would show below.
        failed = write(r[3], 2, 3);
    }
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(ctx_->index.n_entries, 3);
    EXPECT_EQ(ctx_->data.n_entries, 3);
    EXPECT_EQ(ctx_->data.data_type_mask, 0);
    EXPECT_EQ(ctx_->data.sequence_mask[2], 0u);
    EXPECT_EQ(ctx_->data.last_data_time, 3u);

    // Goes to the place where the failed record began and overwrites its 500 bytes. The final
    // size, with room for four records, confirms that no gap stays behind.
    ASSERT_GT(write(r[4], 0), 0);
    finish();
    EXPECT_EQ(read_back(base_ + ".zef"), (std::vector<Bytes>{r[0], r[1], r[2], r[4]}));
    EXPECT_EQ(size_of(base_ + ".zef"), static_cast<off_t>(28 + 24 + 160 + 4 * r[0].size() + 24 + 4 * 64));
}

}  // namespace
