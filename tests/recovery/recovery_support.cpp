/*
 * Makes repeatable sets of records, writes them through the library and reads stored records back,
 * so that tests can compare what a killed writer left behind with what it was given. The writing
 * loop is shared: it runs either in the calling process, to make a reference, or in a forked child
 * that a signal can end at any moment. The child sends one byte through a pipe for each write call
 * that returned, and the parent counts these after the child has ended. Reading goes through the
 * partition's index, so it gives the records in index order with the times stored there.
 */
#include "recovery_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>

#include "store/partition.h"
#include "zefreader.h"

namespace zef_test {

namespace {

constexpr int PARTITION_MB = 5;

// The closing NUL is added by hand because building a string from a char array stops before it;
// the text block's length thus counts it. For k = 3 the first mask is 0x0003, the last 0x0015 (3 *
// 7 = 21) and the frame number 00000003.
std::string activity_text(int k) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Actmask:0x%04X,0x0001,0x0002,0x0003,0x0004,0x0005,0x0006,0x0007,0x0008,0x0009,0x000A,0x000B,"
                  "0x000C,0x000D,0x000E,0x%04X FrameNum: %08d",
                  k & 0xFFFF, (k * 7) & 0xFFFF, k);
    return std::string(text) + '\0';
}

// The kind a writing FrameInfo needs: audio flag for audio blocks, video
// (flags 0) for everything with a picture header.
uint32_t frame_flags_for(const Bytes& record) {
    uint32_t word = 0;
    std::memcpy(&word, record.data(), 4);
    return word == ZEF_AUD_VERSION ? 0x2 : 0;
}

// Writes records[0..] until done or `stop_after`; reports each write that
// returned by a byte on `report_fd` (-1: none).
bool write_records(const std::string& base, const std::vector<Bytes>& records, int per_file, int report_fd,
                   int stop_after) {
    partition_set_size_mb(PARTITION_MB);
    FrameInfo info{};
    zefReader_initFrameInfo(&info, 0, nullptr);
    if (zefReader_initWritePartition(&info, base.c_str(), per_file) != 1) return false;
    bool ok = true;
    // Zero means dying with the partition set up but no record handed over.
    if (stop_after == 0) raise(SIGKILL);
    for (size_t i = 0; i < records.size(); ++i) {
        // The records are const and the library takes a mutable buffer, so each write gets its own
        // copy.
        Bytes copy = records[i];
        info.buffer = copy.data();
        info.buffer_size = static_cast<int32_t>(copy.size());
        info.frame_flags = frame_flags_for(copy);
        if (zefReader_writePartition(&info) != static_cast<int>(copy.size())) ok = false;
        // Sent only after the write call has returned. A kill between the two leaves the count one
        // lower than the records written, so a reader must allow for one extra record.
        const char one = 1;
        if (report_fd >= 0 && ::write(report_fd, &one, 1) != 1) ok = false;
        if (stop_after >= 0 && static_cast<int>(i) + 1 == stop_after) raise(SIGKILL);
    }
    if (zefReader_closeWritePartition(&info) != 1) ok = false;
    zefReader_closeZefFile(&info);
    return ok;
}

// The builders pad every picture's payload to 4 bytes; without a block after
// it the padding is no part of the stored record.
Bytes without_padding(Bytes record) {
    PicHeader p;
    std::memcpy(&p, record.data(), sizeof p);
    // The length comes from the header itself: header, text block, then the payload's true size. A
    // payload of 10 bytes padded to 12 loses its last 2.
    record.resize(sizeof p + p.start_offset + static_cast<size_t>(p.size));
    return record;
}

}  // namespace

// The same count and seed give the same bytes, which lets a reference be written separately. Times
// advance five records to the second: with seed 1, record 7 is at 1700000002 s and 401 ms. The
// milliseconds stay at or below 806, so they never spill into the next second.
std::vector<Bytes> varied_records(int count, unsigned seed) {
    std::vector<Bytes> out;
    const uint32_t start = 1700000000 + seed % 1000;
    for (int k = 0; k < count; ++k) {
        const uint32_t time = start + static_cast<uint32_t>(k / 5);
        const uint32_t ms = static_cast<uint32_t>((k % 5) * 200 + seed % 7);
        const uint8_t s = static_cast<uint8_t>(seed * 31 + k);
        // Audio is tested first, so it wins where both rules match, as at k = 38 (38 % 7 = 3 and
        // 38 % 11 = 5).
        if (k % 7 == 3) {
            AudioSpec a;
            a.channel = 1 + k % 2;
            a.session_time = time;
            a.milliseconds = ms;
            a.gap = 4;
            for (int i = 0; i < 640 + (k * 53) % 900; ++i) a.payload.push_back(static_cast<uint8_t>(s + i * 3));
            out.push_back(make_audio_record(a));
        } else if (k % 11 == 5) {
            out.push_back(without_padding(make_text_record(ZEF_PIC_VERSION_TEXT, 1 + k % 3, 0, time, ms,
                                                           "Input " + std::to_string(k) + " opened at the gate")));
        } else {
            VideoSpec v;
            v.cam = 1 + k % 3;
            v.session_time = time;
            v.milliseconds = ms;
            v.title = "Camera " + std::to_string(v.cam);
            if (k % 13 == 0) v.alarm = "Motion";
            v.text_block = activity_text(k);
            v.payload = make_jpeg_payload({"frame " + std::to_string(k)}, 300 + (k * 997 + static_cast<int>(seed)) % 6500, s);
            if (k % 5 == 0)
                v.bitmap_block = make_bitmap_block(
                    {make_pbm("zone" + std::to_string(k), 24, 10, s), make_pbm("line", 16, 5, 0x81)});
            // With a bitmap block behind the payload the padding lies inside the record and must
            // stay.
            out.push_back(v.bitmap_block.empty() ? without_padding(make_video_record(v)) : make_video_record(v));
        }
    }
    return out;
}

// A negative kill_after_us lets the child run to its own end. The delay counts from before the
// fork, so it includes the child's start.
ChildRun write_in_child(const std::string& base, const std::vector<Bytes>& records, int per_file,
                        long kill_after_us, int stop_after) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // _exit keeps the child from running the test program's exit handlers and flushing its
        // copied output buffers.
        _exit(write_records(base, records, per_file, fds[1], stop_after) ? 0 : 3);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return run;
    }
    if (kill_after_us >= 0) {
        // A busy wait: sleeping would wake far later than asked for the
        // short times a whole recording takes to write.
        const auto until = started + std::chrono::microseconds(kill_after_us);
        while (std::chrono::steady_clock::now() < until) {
        }
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Also true when the child raised the signal itself through stop_after; false when it had
    // finished before the kill came.
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    char buffer[4096];
    // Bytes already in the pipe outlive the child. They must all fit in the pipe's buffer, as
    // nothing reads until the child has ended. The loop meets end of file because both write ends
    // are closed by then.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) run.completed += static_cast<int>(n);
    ::close(fds[0]);
    return run;
}

void write_whole(const std::string& base, const std::vector<Bytes>& records, int per_file) {
    EXPECT_TRUE(write_records(base, records, per_file, -1, -1)) << base << " was not written whole";
}

// Returns false if the file does not open or an entry fails; in the latter case the failing entry
// is the last one in the output.
bool read_stored(const std::string& path, std::vector<Stored>* out) {
    out->clear();
    PartitionContext* ctx = partition_open(path.c_str(), 0);
    if (!ctx) return false;
    int n = 0;
    partition_get_position(ctx, nullptr, &n);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        partition_set_position(ctx, i);
        Stored s;
        uint32_t size = 0;
        ok = partition_get_index_info(ctx, 0, nullptr, &size, &s.time, &s.ms, nullptr, nullptr) >= 0;
        s.bytes.resize(size);
        ok = ok && partition_read_entry(ctx, s.bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
        out->push_back(std::move(s));
    }
    partition_close(ctx);
    return ok;
}

void record_time(const Bytes& record, uint32_t* time, int* ms) {
    uint32_t word = 0;
    std::memcpy(&word, record.data(), 4);
    if (word == ZEF_LAYOUT_MAGIC) {
        LayoutHeader l;
        std::memcpy(&l, record.data(), sizeof l);
        *time = l.session_time;
        *ms = static_cast<int>(l.milliseconds % 1000);
    } else if (word == ZEF_AUD_VERSION) {
        AudHeader a;
        std::memcpy(&a, record.data(), sizeof a);
        *time = a.session_time;
        *ms = static_cast<int>(a.milliseconds % 1000);
    } else {
        PicHeader p;
        std::memcpy(&p, record.data(), sizeof p);
        *time = p.session_time;
        *ms = static_cast<int>(p.milliseconds % 1000);
    }
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Records lie back to back, so each starts where the one before ends: sizes 100 and 50 give the
// first position and that plus 100. This holds for records of a single file.
std::vector<uint64_t> record_positions(const std::vector<Bytes>& records) {
    std::vector<uint64_t> at;
    uint64_t pos = WRITER_FIRST_RECORD;
    for (const Bytes& r : records) {
        at.push_back(pos);
        pos += r.size();
    }
    return at;
}

}  // namespace zef_test
