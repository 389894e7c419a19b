// The writer when the file system fails it: whatever write, seek or resize
// fails, a finished file describes only records it holds, and the call that
// could not finish its work (a write, or the close) says so. Faults come from
// the file layer's test seam and from real limits: a file size limit, and a
// small file system where the test may mount one.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "store/file_faults.h"
#include "store/partition.h"
#include "support/file_size_limit.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

constexpr uint32_t MiB = 1048576;
constexpr uint32_t RECORD_BYTES = 1000;
constexpr int64_t FIRST_RECORD_AT = 28 + 24 + 160;

// Record i of a recording: a picture of RECORD_BYTES bytes at second i whose
// payload bytes differ from every other record's.
Bytes record(int i) {
    StoreVideoSpec v;
    v.time = 1600000000u + static_cast<uint32_t>(i);
    v.payload = RECORD_BYTES - 168;
    v.fill = static_cast<uint8_t>(i * 7 + 1);
    v.mode = 0;
    return video_record(v);
}

// The two lists of records are equal; the message names the first record
// where they part.
::testing::AssertionResult same_records(const std::vector<Bytes>& got, const std::vector<Bytes>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i]) return ::testing::AssertionFailure() << "record " << i << " differs";
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " records instead of " << want.size();
    return ::testing::AssertionSuccess();
}

// The records a file describes are records whose writes succeeded, in the
// order they were written (their times ascend).
void expect_only_written_records(const std::string& path, const std::vector<Bytes>& written) {
    size_t next = 0;
    for (const Bytes& d : records_described_by(path)) {
        auto found = std::find(written.begin() + static_cast<long>(next), written.end(), d);
        ASSERT_NE(found, written.end()) << path << " describes a record that was not written (" << d.size()
                                        << " bytes)";
        next = static_cast<size_t>(found - written.begin()) + 1;
    }
}

class WriterFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        partition_set_size_mb(5);
        base_ = make_temp_subdir("faults") + "/B";
    }
    void TearDown() override {
        zf_faults_reset();
        partition_close_write(ctx_);
        partition_set_size_mb(50);
    }
    bool start(int max_entries = 100000) {
        ctx_ = partition_write_initialise(base_.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX, max_entries, 5);
        return ctx_ != nullptr;
    }
    // Writes records first..first+count-1; the ones whose write succeeded
    // are added to written_. Returns the number that failed.
    int write_records(int first, int count) {
        int failed = 0;
        for (int i = first; i < first + count; ++i) {
            const Bytes r = record(i);
            const int n = partition_write_data(ctx_, r.data(), static_cast<int>(r.size()),
                                               1600000000u + static_cast<uint32_t>(i), 0, 0);
            if (n == static_cast<int>(r.size()))
                written_.push_back(r);
            else
                ++failed;
        }
        return failed;
    }
    int close() {
        const int rc = partition_close_write(ctx_);
        ctx_ = nullptr;
        return rc;
    }

    std::string base_;
    PartitionContext* ctx_ = nullptr;
    std::vector<Bytes> written_;
};

// Where the index of a file of n records begins.
int64_t index_at(int n) {
    return FIRST_RECORD_AT + static_cast<int64_t>(n) * RECORD_BYTES;
}

TEST_F(WriterFaults, AnIndexCutAtAByteOffsetKeepsTheEntriesThatReachedTheFile) {
    ASSERT_TRUE(start());
    ASSERT_EQ(write_records(0, 50), 0);
    ZfFaultScope faults;
    // Room for the index header and ten and a half entries.
    zf_faults_writes_end_at(static_cast<uint64_t>(index_at(50) + 24 + 10 * 64 + 32));
    EXPECT_LT(close(), 0);
    const std::vector<Bytes> d = records_described_by(base_ + ".zef");
    ASSERT_EQ(d.size(), 10u);
    EXPECT_TRUE(same_records(d, std::vector<Bytes>(written_.begin(), written_.begin() + 10)));
}

struct CloseFault {
    const char* name;
    ZfOp op;
    int call;          // the call of `op` that fails, counted from the close
    int short_to;      // >= 0: the write is short instead, to this many bytes
    size_t described;  // records the finished file lists
    bool reported;     // the close reports a failure
};

void PrintTo(const CloseFault& c, std::ostream* os) {
    *os << c.name;
}

class WriterCloseFaults : public WriterFaults, public ::testing::WithParamInterface<CloseFault> {};

// Closing writes the index header (write 1), the entries (2), the file
// header (3), the section table (4) and the data header (5), then cuts the
// file (resize 1).
TEST_P(WriterCloseFaults, LeaveAFileThatDescribesOnlyWhatItHolds) {
    const CloseFault& c = GetParam();
    ASSERT_TRUE(start());
    ASSERT_EQ(write_records(0, 20), 0);
    ZfFaultScope faults;
    if (c.short_to >= 0)
        zf_faults_short_write(c.call, static_cast<uint32_t>(c.short_to));
    else
        zf_faults_fail_call(c.op, c.call);
    const int rc = close();
    EXPECT_EQ(rc < 0, c.reported) << "close returned " << rc;
    EXPECT_EQ(records_described_by(base_ + ".zef").size(), c.described);
    expect_only_written_records(base_ + ".zef", written_);
}

INSTANTIATE_TEST_SUITE_P(Faults, WriterCloseFaults,
                         ::testing::Values(CloseFault{"index_header_not_written", ZfOp::write, 1, -1, 0, true},
                                           CloseFault{"entries_not_written", ZfOp::write, 2, -1, 0, true},
                                           // A short write is taken up again where it stopped.
                                           CloseFault{"entries_written_in_two_parts", ZfOp::write, 2, 100, 20, false},
                                           CloseFault{"file_header_not_rewritten", ZfOp::write, 3, -1, 0, true},
                                           CloseFault{"section_table_not_rewritten", ZfOp::write, 4, -1, 0, true},
                                           CloseFault{"data_header_not_rewritten", ZfOp::write, 5, -1, 20, true},
                                           CloseFault{"seek_to_the_header_fails", ZfOp::seek, 1, -1, 0, true},
                                           CloseFault{"file_not_cut", ZfOp::resize, 1, -1, 20, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A file that fills up is finished inside the write that does not fit: when
// it cannot be finished, that write fails and its record is not written; the
// next one goes into the new file.
TEST_F(WriterFaults, AWriteThatCannotFinishTheFullFileFails) {
    ASSERT_TRUE(start(2));
    ASSERT_EQ(write_records(0, 2), 0);
    {
        ZfFaultScope faults;
        zf_faults_fail_call(ZfOp::write, 2);  // the entries of the full file
        EXPECT_EQ(write_records(2, 1), 1);
    }
    EXPECT_EQ(write_records(3, 1), 0);
    EXPECT_EQ(close(), 0);
    EXPECT_TRUE(records_described_by(base_ + ".zef").empty());
    EXPECT_TRUE(same_records(records_described_by(base_ + "_001.zef"), {record(3)}));
}

// A record that failed halfway is undone by seeking back to where it began;
// when even that seek fails, the file takes no more records: the next one
// starts the next file instead of landing where no entry would find it.
TEST_F(WriterFaults, AFailedRecordThatCannotBeUndoneEndsTheFile) {
    ASSERT_TRUE(start());
    ASSERT_EQ(write_records(0, 3), 0);
    {
        ZfFaultScope faults;
        zf_faults_short_write(1, 100);
        zf_faults_fail_call(ZfOp::seek, 1);
        EXPECT_EQ(write_records(3, 1), 1);
    }
    EXPECT_EQ(write_records(4, 2), 0);
    EXPECT_EQ(close(), 0);
    EXPECT_TRUE(same_records(records_described_by(base_ + ".zef"), {record(0), record(1), record(2)}));
    EXPECT_TRUE(same_records(records_described_by(base_ + "_001.zef"), {record(4), record(5)}));
}

// A file reused from before may be sparse: its blocks are reserved before a
// record is counted on them, and a file whose space cannot be had is not
// used.
TEST_F(WriterFaults, AReusedFileWhoseSpaceCannotBeReservedIsNotUsed) {
    write_bytes(base_ + ".zef", Bytes(5 * MiB, 0));
    ZfFaultScope faults;
    zf_faults_fail_call(ZfOp::resize, 1);
    LogCapture log;
    EXPECT_FALSE(start());
    EXPECT_EQ(log.count_containing("cannot reserve"), 1);
}

// ---- real limits ----------------------------------------------------------------

// A file size limit below the partition size: the records fit under it,
// the index does not.
TEST_F(WriterFaults, AFileSizeLimitCutsTheIndex) {
    write_bytes(base_ + ".zef", Bytes(5 * MiB, 0xEE));  // reused: no new file of 5 MiB is made
    int rc = -100;
    {
        FileSizeLimit limit;
        ASSERT_TRUE(limit.limit_to(static_cast<rlim_t>(index_at(200) + 24 + 50 * 64)));
        if (start()) {
            write_records(0, 200);
            rc = close();
        }
    }
    EXPECT_EQ(written_.size(), 200u);
    EXPECT_LT(rc, 0);
    EXPECT_TRUE(same_records(records_described_by(base_ + ".zef"), std::vector<Bytes>(written_.begin(), written_.begin() + 50)));
}

// A tmpfs of a few MiB mounted for the test, when the test may mount one.
class SmallFilesystem {
  public:
    explicit SmallFilesystem(const char* size) {
        path_ = make_temp_subdir("small_fs");
        const std::string options = std::string("size=") + size;
        if (::mount("zeftest", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~SmallFilesystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

// A sparse 5 MiB file from before on a 3 MiB file system: the records would
// fill the disk before the index is written.
TEST_F(WriterFaults, AFullDiskUnderAReusedSparseFile) {
    SmallFilesystem fs("3m");
    if (!fs.mounted()) GTEST_SKIP() << fs.reason();
    base_ = fs.path() + "/B";
    {
        ZefFile* f = zf_open((base_ + ".zef").c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(zf_set_size(f, 5 * MiB), 0);
        zf_close(f);
    }
    int failed = 0, rc = 0;
    const bool started = start();
    if (started) {
        failed = write_records(0, 3000);
        rc = close();
    }
    expect_only_written_records(base_ + ".zef", written_);
    const size_t kept = records_described_by(base_ + ".zef").size();
    if (kept < written_.size()) {
        EXPECT_TRUE(!started || failed > 0 || rc < 0) << "a lost record went unreported";
    }
}

// Fresh files on a 8 MiB file system: the first 5 MiB partition fills, the
// second cannot be made; the writes say so, the first file holds every
// record they reported written.
TEST_F(WriterFaults, AFullDiskWhenTheNextFileIsMade) {
    SmallFilesystem fs("8m");
    if (!fs.mounted()) GTEST_SKIP() << fs.reason();
    base_ = fs.path() + "/B";
    ASSERT_TRUE(start());
    const int failed = write_records(0, 5000);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(close(), 0);
    EXPECT_TRUE(same_records(records_described_by(base_ + ".zef"), written_));
}

}  // namespace
