// The library's log: threshold, line ends, the kept log and the log file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appdata.h"
#include "services/log.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

// Empties the kept log: reading removes what it returns, so a second call gives only newer
// messages. The loop ends when a read returns 0.
std::string read_all_log() {
    std::string all;
    char buf[70000];
    while (int n = zefReader_readLog(sizeof buf, buf)) all.append(buf, n);
    return all;
}

// Names come in whatever order readdir gives them. Entries starting with a dot are skipped, and a
// folder that cannot be opened gives an empty list.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The folder the default handler puts its file in, made so that it can.
std::string shared_logs_dir_for_test() {
    std::string logs = shared_data_folder() + "/QMT/Logs";
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(ensure_folder(logs));
    return logs;
}

// A file that cannot be opened reads as empty text, so a comparison with the expected lines fails.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The log's state belongs to the whole process, so it is reset before each test and again after
// it; otherwise the threshold, kept text or callback of one test would reach the next.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override { log_reset_for_tests(); }
    void TearDown() override { log_reset_for_tests(); }
};

// The level name is right-aligned in 8 columns, the width of CRITICAL, and followed by a colon and
// a space. A message that ends in a line feed gets no carriage return.
TEST_F(LogTest, LineHasPaddedLevelNameAndKeepsItsOwnLineFeed) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    log_message(LOG_INFO, "Loading ZEF %s\n", "/rec/cam_001.zef");
    EXPECT_EQ(read_all_log(), "    INFO: Loading ZEF /rec/cam_001.zef\n");
}

TEST_F(LogTest, LineWithoutLineFeedGetsCarriageReturnAndLineFeed) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    log_message(LOG_CRITICAL, "disk %d gone", 3);
    log_message(LOG_WARNING, "no arguments at all");
    // A level outside the known ones is printed as DEBUG.
    log_message(42, "odd level");
    EXPECT_EQ(read_all_log(),
              "CRITICAL: disk 3 gone\r\n"
              " WARNING: no arguments at all\r\n"
              "   DEBUG: odd level\r\n");
}

TEST_F(LogTest, LongMessagesAreCutNotOverrun) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    std::string big(2000, 'x');
    log_message(LOG_ERROR, "%s", big.c_str());
    std::string got = read_all_log();
    // The limit of 511 covers the prefix and the text, and the line end is added after the cut: 10
    // bytes of prefix, 501 of the 2000 x's, then 2 bytes.
    EXPECT_EQ(got.size(), 511u + 2u);
    EXPECT_EQ(got.substr(0, 10), "   ERROR: ");
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
}

TEST_F(LogTest, ThresholdDropsLowerLevels) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    // The call returns the new level, not the DEBUG it replaces. The threshold is inclusive, so
    // ERROR itself still passes.
    EXPECT_EQ(zefReader_setLogLevel(ZEF_LOG_ERROR), ZEF_LOG_ERROR);
    log_message(LOG_DEBUG, "d");
    log_message(LOG_INFO, "i");
    log_message(LOG_WARNING, "w");
    log_message(LOG_ERROR, "e");
    log_message(LOG_CRITICAL, "c");
    EXPECT_EQ(read_all_log(), "   ERROR: e\r\nCRITICAL: c\r\n");
}

TEST_F(LogTest, FirstMessageInitialisesAtInfoAndIsKeptEvenBelowIt) {
    log_message(LOG_DEBUG, "first");   // initial threshold -1 lets it through
    log_message(LOG_DEBUG, "second");  // now below the INFO threshold
    log_message(LOG_INFO, "third");
    EXPECT_EQ(read_all_log(), "   DEBUG: first\r\n    INFO: third\r\n");
    // Initialised now: an explicit init changes nothing.
    EXPECT_EQ(zefReader_initLogger(nullptr, ZEF_LOG_DEBUG), 1);
    log_message(LOG_DEBUG, "still dropped");
    EXPECT_EQ(read_all_log(), "");
}

TEST_F(LogTest, LogFileIsNamedFromPrefixAndClockAndSecondInitKeepsIt) {
    std::string dir = zef_test::make_temp_subdir("logs");
    std::string prefix = dir + "/zefreader";
    EXPECT_EQ(zefReader_initLogger(prefix.c_str(), ZEF_LOG_WARNING), ZEF_LOG_WARNING);
    // The first init returns its level; a later one returns 1 and changes neither the file nor the
    // threshold.
    EXPECT_EQ(zefReader_initLogger((dir + "/other").c_str(), ZEF_LOG_DEBUG), 1);
    log_message(LOG_INFO, "dropped by the first threshold");
    log_message(LOG_ERROR, "kept %d", 7);

    std::vector<std::string> names = files_in(dir);
    ASSERT_EQ(names.size(), 1u);
    const std::string& name = names[0];
    ASSERT_EQ(name.rfind("zefreader_", 0), 0u) << name;
    // Without this check a name with no digits would pass, since searching an empty string also
    // gives npos.
    ASSERT_GT(name.size(), std::string("zefreader_.log").size());
    EXPECT_EQ(name.substr(name.size() - 4), ".log");
    // "zefreader_" is 10 characters and ".log" is 4, so the middle part is the size less 14.
    std::string digits = name.substr(10, name.size() - 14);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_EQ(file_text(dir + "/" + name), "   ERROR: kept 7\r\n");
}

// No init call here: the first message sets up the default handler, which opens its own file. The
// count of one needs a Logs folder that held no files before.
TEST_F(LogTest, DefaultHandlerWritesIntoTheSharedFolderWhenLogsFolderExists) {
    std::string logs = shared_logs_dir_for_test();
    log_message(LOG_INFO, "hello");
    std::vector<std::string> names = files_in(logs);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(file_text(logs + "/" + names[0]), "    INFO: hello\r\n");
}

TEST_F(LogTest, UnloadingSaysGoodbyeAndClosesTheFile) {
    std::string dir = zef_test::make_temp_subdir("unload");
    // Unload handling runs when a process ends, so a child does the logging and the parent reads
    // the file once the child is gone.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The threshold must be DEBUG, because the closing line is logged at that level.
        zefReader_initLogger((dir + "/zefreader").c_str(), ZEF_LOG_DEBUG);
        log_message(LOG_INFO, "working");
        std::exit(0);  // runs the library's unload handling
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    std::vector<std::string> names = files_in(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(file_text(dir + "/" + names[0]), "    INFO: working\r\n   DEBUG: Closing log file\r\n");
}

// Twenty processes released at the same instant open their log files in
// the same millisecond; every line of every process is still there.
TEST_F(LogTest, ProcessesStartingTogetherKeepEveryLine) {
    constexpr int kProcesses = 20;
    std::string dir = zef_test::make_temp_subdir("together");
    // The pipe is a starting gate. Children block reading it until no write end is left open, and
    // then all of them see end of file at once.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child inherits a write end and must drop it; a single copy left open would keep
            // every reader blocked.
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(2);  // released by the close below
            zefReader_initLogger((dir + "/zefreader").c_str(), ZEF_LOG_DEBUG);
            log_message(LOG_INFO, "process %d here", i);
            std::exit(0);
        }
        children.push_back(child);
    }
    close(go[0]);
    // Closing the parent's write end, the last one once the children have dropped theirs, opens
    // the gate.
    close(go[1]);
    // All children are reaped before the files are read, so each log is complete by then.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string all;
    std::vector<std::string> names = files_in(dir);
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("zefreader_", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".log") << name;
        all += file_text(dir + "/" + name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kProcesses)) << "one file per process";
    for (int i = 0; i < kProcesses; ++i) {
        const std::string line = "    INFO: process " + std::to_string(i) + " here\r\n";
        EXPECT_NE(all.find(line), std::string::npos) << "the line of process " << i << " is lost";
    }
}

// The log does not create the missing folder, and failing to open a file does not stop messages
// from being kept in memory.
TEST_F(LogTest, MissingLogsFolderLeavesTheKeptLogWorking) {
    std::string dir = zef_test::make_temp_subdir("nolog");
    zefReader_initLogger((dir + "/absent/zefreader").c_str(), ZEF_LOG_DEBUG);
    log_message(LOG_INFO, "still here");
    EXPECT_EQ(read_all_log(), "    INFO: still here\r\n");
    EXPECT_TRUE(files_in(dir).empty());
}

// One byte has room for the terminator alone, so the read returns 0 although a message is waiting,
// and that message stays for the next read.
TEST_F(LogTest, ReadWithCountOneMovesNothing) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    log_message(LOG_INFO, "waiting");
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(zefReader_readLog(1, buf), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(read_all_log(), "    INFO: waiting\r\n");
}

TEST_F(LogTest, EmptyLogGivesEmptyText) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    char buf[4] = "abc";
    EXPECT_EQ(zefReader_readLog(sizeof buf, buf), 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(LogTest, ReaderGetsWholeMessagesThatFitAndTheRestLater) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    log_message(LOG_INFO, "one");    // "    INFO: one\r\n" = 15 bytes
    log_message(LOG_INFO, "two");
    log_message(LOG_INFO, "three");  // 17 bytes
    // The buffer holds 39 bytes and a terminator. Two messages take 30, and the third would make
    // 47, so it is left whole for the next read.
    char buf[40];
    EXPECT_EQ(zefReader_readLog(sizeof buf, buf), 30);
    EXPECT_STREQ(buf, "    INFO: one\r\n    INFO: two\r\n");
    // A message longer than the buffer still moves, in pieces.
    char small[8];
    // Only 7 bytes fit beside the terminator; the other 10 of the 17 stay in the log.
    EXPECT_EQ(zefReader_readLog(sizeof small, small), 7);
    EXPECT_STREQ(small, "    INF");
    EXPECT_EQ(read_all_log(), "O: three\r\n");
}

TEST_F(LogTest, KeptLogHoldsTheNewest65535Bytes) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    std::string everything;
    for (int i = 0; i < 3000; ++i) {
        log_message(LOG_INFO, "message number %05d", i);
        char line[64];
        std::snprintf(line, sizeof line, "    INFO: message number %05d\r\n", i);
        everything += line;
    }
    ASSERT_GT(everything.size(), 65536u);
    std::string kept = read_all_log();
    ASSERT_EQ(kept.size(), 65535u);
    EXPECT_EQ(kept, everything.substr(everything.size() - 65535));
}

TEST_F(LogTest, ClearEmptiesTheKeptLog) {
    zefReader_initLogger(nullptr, ZEF_LOG_DEBUG);
    log_message(LOG_INFO, "gone");
    zefReader_clearLog();
    EXPECT_EQ(read_all_log(), "");
    log_message(LOG_INFO, "new");
    EXPECT_EQ(read_all_log(), "    INFO: new\r\n");
}

// The callback has no argument for user data, so collect reaches the test's vector through this
// pointer. It must be set before a message is logged.
std::vector<std::pair<int, std::string>>* g_seen;

// Receives the format and arguments unexpanded, so it does the formatting itself. The stored text
// has no level name or line end.
int collect(int level, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    g_seen->push_back({level, text});
    return 0;
}

// With the threshold at CRITICAL, a DEBUG and an ERROR message still reach the callback, and the
// kept log stays empty.
TEST_F(LogTest, CallbackReplacesThresholdRingAndFile) {
    std::vector<std::pair<int, std::string>> seen;
    g_seen = &seen;
    zefReader_initLogger(nullptr, ZEF_LOG_CRITICAL);
    EXPECT_EQ(zefReader_setLogCallback(collect), collect);
    log_message(LOG_DEBUG, "below any threshold %d", 1);
    log_message(LOG_ERROR, "an error");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0, std::string("below any threshold 1")));
    EXPECT_EQ(seen[1], std::make_pair(3, std::string("an error")));
    EXPECT_EQ(read_all_log(), "");
}

}  // namespace
