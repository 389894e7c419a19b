// Sending frames to a descriptor: the bytes written, what a send records,
// and a client that goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "loaded_frame.h"
#include "platform/clock.h"
#include "server/server_output.h"
#include "services/resume_table.h"
#include "support/test_env.h"

namespace {

using server_test::LoadedFrame;
using server_test::video;

// Zeroing first gives a known value to anything the defaults call doesn't set.
DisplaySettings defaults() {
    DisplaySettings s;
    std::memset(&s, 0, sizeof s);
    zefReader_setDisplaySettingsDefaults(&s);
    return s;
}

// Reads until end of file or an error. It returns only once the writing side has been closed or
// shut down.
std::string read_all(int fd) {
    std::string got;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
}

// SIGPIPE at its default disposition (which kills the process) for the
// test's lifetime, whatever the runner set up.
class DefaultSigpipe {
  public:
    // signal() returns the handler it replaces, which the destructor puts back.
    DefaultSigpipe() { previous_ = signal(SIGPIPE, SIG_DFL); }
    ~DefaultSigpipe() { signal(SIGPIPE, previous_); }

  private:
    void (*previous_)(int);
};

// A signal is pending when it was raised while blocked and not yet delivered.
bool sigpipe_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    // With a null set the first argument is ignored and the call only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

TEST(SendFrame, WritesTheBuiltFrameToPipesAndSockets) {
    // Larger than a pipe's buffer, so the write goes out in several pieces.
    LoadedFrame f(video(1, 0, zef_test::make_jpeg_payload({}, 100000, 3)));
    DisplaySettings s = defaults();
    std::vector<uint8_t> expected(ZEF_SEND_AREA_SIZE);
    // Builds the reference bytes with the same frame, settings and stream arguments that the sends
    // below use.
    const int n = zefReader_createFrame(&f.info, &s, 1, expected.data());
    ASSERT_GT(n, 100000);

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    for (auto ends : {std::pair<int, int>{p[1], p[0]}, std::pair<int, int>{sv[0], sv[1]}}) {
        std::string got;
        // The reader must already be running when the frame is sent: the frame exceeds the pipe's
        // buffer, and a blocking write would wait for ever with nobody reading.
        std::thread reader([&] { got = read_all(ends.second); });
        EXPECT_EQ(zefReader_sendFrame(&f.info, &s, 1, ends.first), n);
        // Ends the stream so that read_all returns and join() can finish. This closes p[1] for
        // good, which is why only p[0] is closed at the end.
        if (ends.first == sv[0]) shutdown(sv[0], SHUT_WR);
        else close(p[1]);
        reader.join();
        EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(expected.data()), n));
    }
    close(p[0]);
    close(sv[0]);
    close(sv[1]);
}

TEST(SendFrame, RecordsTimeSkipStepAndResumePosition) {
    LoadedFrame f(video(1, 0, zef_test::make_jpeg_payload({}, 100, 3)));
    f.info.position = 17;
    DisplaySettings s = defaults();
    s.skip_count = 3;
    s.id = 4242;
    s.servername_hash = 77;
    s.file_index = 2;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const uint32_t before = timer_ms();
    EXPECT_GT(zefReader_sendFrame(&f.info, &s, 1, sv[0]), 0);
    const uint32_t after = timer_ms();
    // Unsigned differences stay right even if the millisecond counter wraps between the two
    // readings.
    EXPECT_LE(f.info.last_send_ms - before, after - before) << "the clock at the send";
    EXPECT_EQ(s.skip_pending, 1);

    DisplaySettings later = defaults();
    later.servername_hash = 77;
    later.id = 4242;
    ASSERT_TRUE(resume_table_lookup(&later));
    EXPECT_EQ(later.seek_position, 17);
    EXPECT_EQ(later.file_index, 2);
    close(sv[0]);
    close(sv[1]);
}

// An audio frame gives -1, while a frame of another kind and one without a buffer give 0. No case
// may write to standard output.
TEST(SendFrame, AudioOtherFramesAndFramesWithoutBuffer) {
    DisplaySettings s = defaults();
    LoadedFrame audio(video(1, 0, {1, 2, 3}), 0x1000, server_test::FLAGS_AUDIO);
    EXPECT_EQ(zefReader_sendFrame(&audio.info, &s, 1, STDOUT_FILENO), -1);
    LoadedFrame other(video(1, 0, {1, 2, 3}), 0x1000, server_test::FLAGS_OTHER);
    EXPECT_EQ(zefReader_sendFrame(&other.info, &s, 1, STDOUT_FILENO), 0);
    LoadedFrame none(video(1, 0, {1, 2, 3}));
    none.info.buffer = nullptr;
    EXPECT_EQ(zefReader_sendFrame(&none.info, &s, 1, STDOUT_FILENO), 0);
}

TEST(SendFrame, FrameTooLargeIsSkippedNotTheEndOfTheStream) {
    zef_test::LogCapture log;
    zef_test::VideoSpec recipe = video(1, 0, zef_test::make_jpeg_payload({}, 100, 3));
    // The record claims 0x100000 bytes (1048576) while its payload has only 100. The result must
    // be -1, because 0 is what a departed client gives.
    recipe.size_override = 0x100000;
    LoadedFrame f(recipe);
    DisplaySettings s = defaults();
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_EQ(zefReader_sendFrame(&f.info, &s, 1, sv[0]), -1);
    EXPECT_EQ(f.info.last_send_ms, 0u) << "nothing was sent";
    EXPECT_EQ(log.count_containing("not sent"), 1);
    close(sv[0]);
    close(sv[1]);
}

TEST(ClientGone, WritesReportZeroAndTheProcessLives) {
    // Needed for the test to mean anything: with SIGPIPE ignored by the runner, a send that let
    // the signal through would go unnoticed instead of killing the process.
    DefaultSigpipe default_disposition;
    LoadedFrame f(video(1, 0, zef_test::make_jpeg_payload({}, 1000, 3)));
    DisplaySettings s = defaults();

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Closing the read end first makes the next write fail with a broken pipe.
    close(p[0]);
    EXPECT_EQ(zefReader_sendFrame(&f.info, &s, 1, p[1]), 0);
    EXPECT_FALSE(sigpipe_pending()) << "the SIGPIPE of our own write is discarded";
    EXPECT_FALSE(sigpipe_blocked()) << "the signal mask is put back";
    close(p[1]);

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    close(sv[1]);
    EXPECT_EQ(zefReader_sendFrame(&f.info, &s, 1, sv[0]), 0);
    close(sv[0]);

    EXPECT_EQ(output_write(-1, "x", 1), 0);
    // None of the failed sends may stamp the frame with a send time.
    EXPECT_EQ(f.info.last_send_ms, 0u);
}

}  // namespace
