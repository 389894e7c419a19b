// The resume table shared between processes: simultaneous recorders lose
// nothing, the cap holds, and a process killed while it holds the lock does
// not block the others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "platform/shared_area.h"
#include "services/resume_table.h"
#include "support/services_resume_area.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

using zef_test::ResumeArea;
using zef_test::ResumeRecord;

// Runs body in a child process; its result is the child's exit status.
template <typename Body>
pid_t spawn(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);  // a child stuck on the lock fails the test instead of hanging it
        _exit(body());
    }
    return pid;
}

int exit_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Position a child records for a client on its round: recognisable, so a
// torn or mixed-up entry shows.
int32_t position_for(uint32_t id, int round) { return static_cast<int32_t>(id * 16 + round); }

void expect_newest_first(const ResumeArea& a) {
    for (size_t i = 1; i < a.entries.size(); ++i) ASSERT_GE(a.entries[i - 1].time, a.entries[i].time) << "entry " << i;
}

class ResumeProcesses : public ::testing::Test {
  protected:
    void SetUp() override { zef_test::resume_area_write(0, 0, {}); }
};

TEST_F(ResumeProcesses, SimultaneousRecordersLoseNoEntryAndTearNone) {
    constexpr int kChildren = 8, kClients = 100, kRounds = 3;
    constexpr int32_t kServer = 0x5EED;
    std::map<pid_t, int> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = spawn([c] {
            int bad = 0;
            for (int round = 0; round < kRounds; ++round)
                for (int k = 0; k < kClients; ++k) {
                    uint32_t id = static_cast<uint32_t>(c * 1000 + k);
                    if (resume_table_record(kServer, id, position_for(id, round), c) <= 0) ++bad;
                    DisplaySettings s;
                    zefReader_setDisplaySettingsDefaults(&s);
                    s.servername_hash = kServer;
                    s.id = id;
                    // Only this child writes its clients: it reads back what it wrote.
                    if (!resume_table_lookup(&s) || s.seek_position != position_for(id, round) || s.file_index != c)
                        ++bad;
                }
            return bad > 255 ? 255 : bad;
        });
        ASSERT_GT(pid, 0);
        children[pid] = c;
    }
    for (const auto& [pid, c] : children) EXPECT_EQ(exit_status(pid), 0) << "child " << c;

    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.version, 5u);
    ASSERT_EQ(a.entries.size(), static_cast<size_t>(kChildren * kClients));
    expect_newest_first(a);
    std::set<uint32_t> ids;
    for (const ResumeRecord& e : a.entries) {
        EXPECT_TRUE(ids.insert(e.id).second) << "client " << e.id << " twice";
        int c = static_cast<int>(e.id / 1000);
        EXPECT_EQ(e.servername_hash, kServer);
        EXPECT_EQ(e.position, position_for(e.id, kRounds - 1));
        EXPECT_EQ(e.file_index, c);
        auto writer = children.end();
        for (auto it = children.begin(); it != children.end(); ++it)
            if (static_cast<uint32_t>(it->first) == e.pid) writer = it;
        ASSERT_NE(writer, children.end());
        EXPECT_EQ(writer->second, c) << "client " << e.id << " recorded by the wrong process";
    }
}

TEST_F(ResumeProcesses, TheCapHoldsWhenProcessesOverfillTheTable) {
    constexpr int kChildren = 4, kClients = 300;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c)
        pids.push_back(spawn([c] {
            int bad = 0;
            for (int k = 0; k < kClients; ++k) {
                int n = resume_table_record(7, static_cast<uint32_t>(c * 1000 + k), k, 0);
                if (n <= 0 || n > 1000) ++bad;
            }
            return bad > 255 ? 255 : bad;
        }));
    for (pid_t pid : pids) EXPECT_EQ(exit_status(pid), 0);

    ResumeArea a = zef_test::resume_area_read();
    EXPECT_EQ(a.used, 32000u);
    ASSERT_EQ(a.entries.size(), 1000u);
    expect_newest_first(a);
    std::set<uint32_t> ids;
    for (const ResumeRecord& e : a.entries) {
        EXPECT_TRUE(ids.insert(e.id).second);
        EXPECT_EQ(e.position, static_cast<int32_t>(e.id % 1000));
    }
    // Each process's very last client is among the newest, so it was kept.
    for (int c = 0; c < kChildren; ++c) EXPECT_EQ(ids.count(static_cast<uint32_t>(c * 1000 + kClients - 1)), 1u);
}

// A child that takes the table's lock and then waits to be killed.
pid_t spawn_lock_holder(int* ready_fd) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    pid_t pid = spawn([&] {
        close(pipe_fds[0]);
        SharedArea* area = static_cast<SharedArea*>(zefReader_getSharedMemFile());
        if (!area || !shared_area_prepare_lock(area) || !shared_area_lock(area)) return 1;
        char ok = 'L';
        if (write(pipe_fds[1], &ok, 1) != 1) return 2;
        for (;;) pause();
    });
    close(pipe_fds[1]);
    *ready_fd = pipe_fds[0];
    return pid;
}

TEST_F(ResumeProcesses, AHolderKilledWithTheLockDoesNotBlockTheNextAccess) {
    int ready = -1;
    pid_t holder = spawn_lock_holder(&ready);
    ASSERT_GT(holder, 0);
    char c = 0;
    ASSERT_EQ(read(ready, &c, 1), 1);
    close(ready);

    pid_t recorder = spawn([] { return resume_table_record(1, 99, 123, 0) == 1 ? 0 : 1; });
    ASSERT_GT(recorder, 0);
    // While the holder lives, the recorder waits for it.
    usleep(300 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(recorder, &status, WNOHANG), 0) << "the recorder did not wait for the lock";

    ASSERT_EQ(kill(holder, SIGKILL), 0);
    EXPECT_EQ(exit_status(holder), 128 + SIGKILL);
    EXPECT_EQ(exit_status(recorder), 0);  // an alarm would end it with SIGALRM
    DisplaySettings s;
    zefReader_setDisplaySettingsDefaults(&s);
    s.servername_hash = 1;
    s.id = 99;
    EXPECT_TRUE(resume_table_lookup(&s));
    EXPECT_EQ(s.seek_position, 123);
}

TEST_F(ResumeProcesses, AHandleMadeBeforeForkStillLocksAgainstTheParent) {
    // Children inheriting the parent's descriptors must not share its lock.
    SharedArea* area = static_cast<SharedArea*>(zefReader_getSharedMemFile());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(shared_area_prepare_lock(area));
    ASSERT_TRUE(shared_area_lock(area));
    pid_t recorder = spawn([] { return resume_table_record(2, 1, 5, 0) == 1 ? 0 : 1; });
    ASSERT_GT(recorder, 0);
    usleep(300 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(recorder, &status, WNOHANG), 0) << "the child got the lock the parent holds";
    shared_area_unlock(area);
    EXPECT_EQ(exit_status(recorder), 0);
}

// What a stress child records for a client: fixed by the id, so a torn or
// mixed-up entry shows.
int32_t stress_position(uint32_t id) { return static_cast<int32_t>(id * 7 + 3); }
int32_t stress_file(uint32_t id) { return static_cast<int32_t>(id % 5); }
constexpr int32_t kStressServer = 0x57E55;
constexpr uint32_t kClientsPerSlot = 150;

// Records the clients of its slot over and over until it is killed.
pid_t spawn_stress_recorder(int slot) {
    return spawn([slot] {
        for (uint32_t k = 0;; k = (k + 1) % kClientsPerSlot) {
            const uint32_t id = static_cast<uint32_t>(slot) * 1000 + k;
            resume_table_record(kStressServer, id, stress_position(id), stress_file(id));
        }
        return 0;
    });
}

// The table as the next process sees it: one access first, which finishes
// whatever a killed writer left pending.
ResumeArea table_after_the_kills() {
    DisplaySettings s;
    zefReader_setDisplaySettingsDefaults(&s);
    resume_table_lookup(&s);
    return zef_test::resume_area_read();
}

// Writers are killed at random moments, many of them while they write the
// table: every entry left is whole, none is zero, none is there twice.
TEST_F(ResumeProcesses, WritersKilledAtRandomLeaveNoTornEntry) {
    constexpr int kSlots = 12;
    std::vector<pid_t> slots(kSlots);
    for (int i = 0; i < kSlots; ++i) slots[i] = spawn_stress_recorder(i);
    unsigned seed = 12345;
    int kills = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        seed = seed * 1103515245u + 12345u;
        usleep(200 + (seed >> 8) % 2000);
        const int i = static_cast<int>((seed >> 4) % kSlots);
        ASSERT_EQ(kill(slots[i], SIGKILL), 0);
        ASSERT_EQ(exit_status(slots[i]), 128 + SIGKILL);
        ++kills;
        slots[i] = spawn_stress_recorder(i);
    }
    for (pid_t pid : slots) {
        kill(pid, SIGKILL);
        exit_status(pid);
    }
    RecordProperty("kills", kills);

    ResumeArea a = table_after_the_kills();
    EXPECT_EQ(a.version, 5u);
    EXPECT_EQ(a.used % 32, 0u);
    ASSERT_EQ(a.entries.size() * 32, a.used) << "used says more than the entries hold";
    EXPECT_GT(a.entries.size(), 100u);
    expect_newest_first(a);
    std::set<uint32_t> ids;
    for (const ResumeRecord& e : a.entries) {
        EXPECT_NE(e.pid, 0u) << "a zero entry";
        EXPECT_NE(e.time, 0) << "a zero entry";
        EXPECT_EQ(e.servername_hash, kStressServer);
        EXPECT_LT(e.id % 1000, kClientsPerSlot);
        EXPECT_LT(e.id / 1000, static_cast<uint32_t>(kSlots));
        EXPECT_EQ(e.position, stress_position(e.id)) << "client " << e.id;
        EXPECT_EQ(e.file_index, stress_file(e.id)) << "client " << e.id;
        EXPECT_EQ(e.reserved, 0u);
        EXPECT_TRUE(ids.insert(e.id).second) << "client " << e.id << " twice";
    }
}

// Another process cuts the table's file short again and again (a plain
// truncate takes no lock) while requests record and look up: none of them
// dies, and the table works afterwards.
TEST_F(ResumeProcesses, AFileCutShortUnderTheRecordersKillsNoOne) {
    const std::string path = zef_test::resume_area_path();
    pid_t cutter = spawn([path] {
        unsigned seed = 99;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < end) {
            seed = seed * 1103515245u + 12345u;
            if (truncate(path.c_str(), static_cast<off_t>((seed >> 8) % 65536)) != 0) return 1;
        }
        return 0;
    });
    std::vector<pid_t> recorders;
    for (int c = 0; c < 4; ++c)
        recorders.push_back(spawn([c] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            for (uint32_t k = 0; std::chrono::steady_clock::now() < end; ++k) {
                resume_table_record(3, static_cast<uint32_t>(c * 1000) + k % 50, 1, 0);
                DisplaySettings s;
                zefReader_setDisplaySettingsDefaults(&s);
                s.servername_hash = 3;
                s.id = static_cast<uint32_t>(c * 1000);
                resume_table_lookup(&s);
            }
            return 0;
        }));
    EXPECT_EQ(exit_status(cutter), 0);
    for (pid_t pid : recorders) EXPECT_EQ(exit_status(pid), 0) << "a recorder died (128 + signal)";

    EXPECT_GE(resume_table_record(3, 77, 70, 1), 1);
    DisplaySettings s;
    zefReader_setDisplaySettingsDefaults(&s);
    s.servername_hash = 3;
    s.id = 77;
    EXPECT_TRUE(resume_table_lookup(&s));
    EXPECT_EQ(s.seek_position, 70);
}

}  // namespace
