// Display streams over time: when each picture reaches the client, pictures
// larger than the usual frame buffers, and a client that leaves while the
// stream waits for the next picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "support/test_env.h"

namespace {

using server_test::split_push_parts;
using zef_test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr uint32_t T0 = 1600000000;

Bytes payload_of_record(const Bytes& record) {
    PicHeader pic;
    std::memcpy(&pic, record.data(), sizeof pic);
    auto begin = record.begin() + sizeof(PicHeader) + pic.start_offset;
    return Bytes(begin, begin + pic.size);
}

void serve(const std::vector<Bytes>& records) {
    std::string path = server_test::write_test_recording(zef_test::make_temp_subdir("stream"), records);
    ASSERT_FALSE(path.empty());
    server_test::write_settings({{"testhost", 8080, path}});
}

// Runs the request on a socket and notes when each part is complete, in ms
// from the first.
std::vector<double> part_arrivals(const std::string& query) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return {};
    std::vector<Clock::time_point> at;
    std::thread client([&] {
        std::string got;
        size_t from = 0;
        char buf[65536];
        ssize_t n;
        while ((n = read(sv[1], buf, sizeof buf)) > 0) {
            got.append(buf, static_cast<size_t>(n));
            while (true) {
                size_t k = got.find("Content-length: ", from);
                size_t end = k == std::string::npos ? k : got.find("\r\n\r\n", k);
                if (end == std::string::npos) break;
                size_t length = std::stoul(got.substr(k + 16, end - k - 16));
                if (end + 4 + length > got.size()) break;
                at.push_back(Clock::now());
                from = end + 4 + length;
            }
        }
    });
    char prog[] = "zef-display.cgi";
    char* argv[] = {prog, nullptr};
    CgiRequest req{query.c_str(), nullptr, "testhost", "8080"};
    zefReader_display_cgi(sv[0], 1, argv, &req);
    close(sv[0]);
    client.join();
    close(sv[1]);
    std::vector<double> ms;
    for (const Clock::time_point& t : at) ms.push_back(std::chrono::duration<double, std::milli>(t - at[0]).count());
    return ms;
}

// Two cameras recorded at the same instants, 200 ms apart: each camera is
// paced from its own last picture, so both pictures of an instant go out
// together, the first ones included, and every instant waits the recorded
// 200 ms after the one before. A busy machine may only make a wait longer,
// so the wait is bounded from above loosely: a picture that waits for both
// cameras' spacing (400 ms) still fails.
TEST(DisplayStream, EveryCameraIsPacedFromItsOwnLastPicture) {
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 4; ++i)
        for (int cam : {1, 2}) records.push_back(server_test::jpeg_record(cam, T0, 200 * i, static_cast<uint8_t>(i)));
    serve(records);
    std::vector<double> arrivals = part_arrivals("seq=3&fields=8");
    ASSERT_EQ(arrivals.size(), 8u);
    for (size_t instant = 0; instant < 4; ++instant) {
        SCOPED_TRACE("instant " + std::to_string(instant));
        const double first = arrivals[2 * instant], second = arrivals[2 * instant + 1];
        EXPECT_LT(second - first, 90.0) << "camera 2 waited after camera 1";
        if (instant == 0) continue;
        const double waited = first - arrivals[2 * instant - 1];
        EXPECT_GT(waited, 170.0);
        EXPECT_LT(waited, 380.0);
    }
}

// A JPEG record of `bytes` bytes of payload (a start of image, then bytes
// unique by seed).
Bytes large_jpeg_record(uint32_t ms, size_t bytes, uint8_t seed) {
    zef_test::VideoSpec recipe;
    recipe.session_time = T0;
    recipe.milliseconds = ms;
    recipe.payload.resize(bytes);
    for (size_t i = 0; i < bytes; ++i) recipe.payload[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 11));
    recipe.payload[0] = 0xFF;
    recipe.payload[1] = 0xD8;
    return zef_test::make_video_record(recipe);
}

TEST(DisplayStream, PicturesOfAMegabyteAndMoreAreServedWhole) {
    const size_t sizes[] = {1u << 20, 3u << 20, 200000, 1u << 20};
    std::vector<Bytes> records;
    for (size_t i = 0; i < 4; ++i) records.push_back(large_jpeg_record(10 * i, sizes[i], static_cast<uint8_t>(i)));
    serve(records);
    server_test::Reply reply = server_test::run_request(zefReader_display_cgi, "", "testhost", "8080");
    EXPECT_EQ(reply.result, 4);
    std::vector<Bytes> parts = split_push_parts(reply.bytes);
    ASSERT_EQ(parts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(parts[i] == payload_of_record(records[i])) << "picture " << i;
}

// The request runs in a child process, so a stream that does not notice the
// client leaving fails the test instead of holding it for the whole wait.
// Returns the child's exit status, or -1 when it had to be killed.
int stream_to_a_client_that_leaves(bool use_pipe, int seconds_allowed) {
    int fds[2];
    if (use_pipe ? pipe(fds) != 0 : socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -2;
    const int write_end = use_pipe ? fds[1] : fds[0];
    const int read_end = use_pipe ? fds[0] : fds[1];
    pid_t child = fork();
    if (child == 0) {
        close(read_end);
        signal(SIGPIPE, SIG_DFL);
        char prog[] = "zef-display.cgi";
        char* argv[] = {prog, nullptr};
        CgiRequest req{"duration=3600000", nullptr, "testhost", "8080"};
        _exit(zefReader_display_cgi(write_end, 1, argv, &req));
    }
    close(write_end);
    // The first picture arrives, then the client goes away.
    std::string got;
    char buf[4096];
    ssize_t n;
    while (got.find("\r\n\r\n", got.find("Content-length")) == std::string::npos &&
           (n = read(read_end, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    close(read_end);
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(seconds_allowed);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > limit) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(10 * 1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DisplayStream, AClientThatLeavesDuringALongWaitEndsTheStream) {
    // The second picture is due an hour after the first.
    serve({server_test::jpeg_record(1, T0, 0, 1), server_test::jpeg_record(1, T0 + 3600, 0, 2)});
    for (bool use_pipe : {false, true}) {
        EXPECT_EQ(stream_to_a_client_that_leaves(use_pipe, 10), 1)
            << (use_pipe ? "pipe" : "socket") << ": one picture sent, then the stream ends when the client goes";
    }
}

}  // namespace
