// A display request whose shared-data folder lies on a full filesystem: the
// resume table cannot be had there, and the pictures are sent all the same.
// The filesystem is a small tmpfs mounted for the test, which needs root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "real_server.h"
#include "server_fixture.h"
#include "support/test_env.h"

namespace {

constexpr uint32_t T0 = 1600000000;
constexpr int FRAMES = 6;

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = zef_test::make_temp_subdir("fulldisk");
        mount_ = folder_ + "/small";
        ASSERT_EQ(mkdir(mount_.c_str(), 0755), 0);
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=128k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
    }

    // Fills the filesystem until not one more byte fits.
    void fill() {
        int fd = open((mount_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }

    // Runs the display CGI with the shared-data folder on the small
    // filesystem; its output goes to a file beside it. The exit status, or
    // 128 + the signal that ended it.
    int run_display_cgi(const std::string& query, const std::string& output) {
        pid_t child = fork();
        if (child == 0) {
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(120);
            setenv("APPDATA", mount_.c_str(), 1);
            setenv("QUERY_STRING", query.c_str(), 1);
            setenv("SERVER_NAME", "testhost", 1);
            setenv("SERVER_PORT", "8080", 1);
            execl(ZEF_DISPLAY_CGI_PATH, "zef-display.cgi", static_cast<char*>(nullptr));
            _exit(121);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string folder_, mount_;
    bool mounted_ = false;
};

TEST_F(FullDisk, PicturesAreSentWithoutTheResumeTable) {
    std::vector<zef_test::Bytes> records;
    for (int i = 0; i < FRAMES; ++i)
        records.push_back(server_test::jpeg_record(1, T0, 10u * i, static_cast<uint8_t>(i + 1)));
    const std::string recording = server_test::write_test_recording(folder_, records);
    ASSERT_FALSE(recording.empty());
    ASSERT_EQ(mkdir((mount_ + "/QMT").c_str(), 0755), 0);
    std::ofstream(mount_ + "/QMT/zefreader.json")
        << "{\"version\": 4, \"servers\": [{\"hostname\": \"testhost\", \"port\": 8080, \"zeffile\": \"" << recording
        << "\"}]}\n";
    fill();

    // The first request finds no table file, the second an empty one that
    // the first could create but not give room.
    for (int round = 0; round < 2; ++round) {
        const std::string output = folder_ + "/reply" + std::to_string(round);
        EXPECT_EQ(run_display_cgi("id=5", output), 0) << "round " << round << " (128 + signal when killed)";
        EXPECT_EQ(server_test::split_push_parts(server_test::read_file(output)).size(), static_cast<size_t>(FRAMES))
            << "round " << round;
    }
}

}  // namespace
