// The shared area without its backing file: a POSIX shared-memory object
// that processes share, with a lock the kernel drops for a dead holder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/shared_area.h"
#include "support/test_env.h"

namespace {

constexpr size_t kSize = 32008;

class SharedAreaFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        // Names of this test process only, so that nothing else on the
        // machine is touched.
        std::string tag = std::to_string(getpid());
        names.file_path = zef_test::temp_dir() + "/no-such-folder/area.mem";
        names.shm_name = "/zeftest_area_" + tag;
        names.lock_name = "/zeftest_lock_" + tag;
    }
    void TearDown() override {
        shm_unlink(names.shm_name.c_str());
        shm_unlink(names.lock_name.c_str());
    }
    SharedAreaNames names;
};

int exit_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SharedAreaFallback, ProcessesShareTheObjectWhenTheFileCannotBeOpened) {
    SharedArea* area = shared_area_open(names, kSize);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(shared_area_is_file_backed(area));

    pid_t child = fork();
    if (child == 0) {
        alarm(30);
        // A process of its own opens the area by its names.
        SharedArea* mine = shared_area_open(names, kSize);
        if (!mine || !shared_area_prepare_lock(mine) || !shared_area_lock(mine)) _exit(1);
        if (!shared_area_write(mine, kSize - 6, "child", 6)) _exit(2);
        shared_area_unlock(mine);
        _exit(0);
    }
    ASSERT_EQ(exit_status(child), 0);

    ASSERT_TRUE(shared_area_prepare_lock(area));
    ASSERT_TRUE(shared_area_lock(area));
    char tail[6] = {};
    ASSERT_TRUE(shared_area_read(area, kSize - 6, tail, sizeof tail));
    EXPECT_STREQ(tail, "child");
    uint8_t head = 0xFF;
    ASSERT_TRUE(shared_area_read(area, 0, &head, 1));
    EXPECT_EQ(head, 0);  // a new object starts zeroed
    shared_area_unlock(area);
    shared_area_close(area);
}

TEST_F(SharedAreaFallback, TheLockOfAKilledHolderIsReleased) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        SharedArea* mine = shared_area_open(names, kSize);
        if (!mine || !shared_area_prepare_lock(mine) || !shared_area_lock(mine)) _exit(1);
        char c = 'L';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);

    pid_t waiter = fork();
    if (waiter == 0) {
        alarm(30);
        SharedArea* mine = shared_area_open(names, kSize);
        if (!mine || !shared_area_prepare_lock(mine) || !shared_area_lock(mine)) _exit(1);
        shared_area_unlock(mine);
        _exit(0);
    }
    usleep(300 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(waiter, &status, WNOHANG), 0) << "the lock did not exclude the waiter";
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    EXPECT_EQ(exit_status(holder), 128 + SIGKILL);
    EXPECT_EQ(exit_status(waiter), 0);
}

TEST(SharedArea, NothingToOpenGivesNoArea) {
    SharedAreaNames none;
    none.file_path = zef_test::temp_dir() + "/no-such-folder/area.mem";
    none.shm_name = "";  // no fallback either
    EXPECT_EQ(shared_area_open(none, kSize), nullptr);
}

}  // namespace
