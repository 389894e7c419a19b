// Display and variable requests while the file layer fails, each open, read
// and seek in turn: the request ends, the client gets only whole parts of
// the pictures the recording holds (never other bytes), a picture the
// failure cost is in the log, and the resume table's lock is free for the
// next process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "services/resume_table.h"
#include "support/fault_sweep.h"
#include "support/test_env.h"

using namespace zef_test;

namespace server_test {
namespace {

constexpr char HOST[] = "127.0.0.1";
constexpr char PORT[] = "8091";
constexpr int PICTURES = 6;

// True when another process takes the resume table's lock and records an
// entry within a few seconds.
bool another_process_can_record() {
    const pid_t child = fork();
    if (child == 0) _exit(resume_table_record(7, 99, 1, 0) > 0 ? 0 : 1);
    if (child < 0) return false;
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

class ServerFaultSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        zefReader_setLogLevel(ZEF_LOG_DEBUG);
        std::vector<Bytes> records;
        // One picture a millisecond apart: the stream never waits long.
        for (int i = 0; i < PICTURES; ++i)
            records.push_back(jpeg_record(1, 1600000000u, static_cast<uint32_t>(i), static_cast<uint8_t>(i + 1)));
        write_settings({{HOST, 8091, write_test_recording(make_temp_subdir("server_sweep"), records)}});
    }
    void TearDown() override { zf_faults_reset(); }
};

TEST_F(ServerFaultSweep, ADisplayRequestSendsWholeRecordedPicturesAndFreesTheLock) {
    // Each request is a new client (its own id), so none resumes where the
    // one before stopped.
    int client = 100;
    auto query = [&] { return "cam=1&fields=0&id=" + std::to_string(client++); };
    Reply clean;
    std::vector<std::string> clean_log;
    const std::vector<Fault> faults = faults_met_by(
        [&] { clean = run_request(zefReader_display_cgi, query(), HOST, PORT, true); },
        {ZfOp::open, ZfOp::read, ZfOp::seek}, false, &clean_log);
    const std::vector<Bytes> clean_parts = split_push_parts(clean.bytes);
    ASSERT_EQ(clean.result, PICTURES);
    ASSERT_EQ(clean_parts.size(), static_cast<size_t>(PICTURES));
    ASSERT_GT(faults.size(), 10u);

    for (const Fault& f : faults) {
        SCOPED_TRACE(fault_name(f));
        LogCapture log;
        Reply reply;
        bool struck;
        {
            ZfFaultScope faults_on;
            arm_fault(f);
            reply = run_request(zefReader_display_cgi, query(), HOST, PORT, true);
            struck = fault_struck(f);
        }
        const std::vector<Bytes> parts = split_push_parts(reply.bytes);
        EXPECT_EQ(reply.result, static_cast<int>(parts.size())) << "the request reports the pictures it sent";
        // Whole pictures of the recording, in recorded order.
        size_t next = 0;
        for (const Bytes& p : parts) {
            while (next < clean_parts.size() && clean_parts[next] != p) ++next;
            ASSERT_LT(next, clean_parts.size()) << "a part that is no picture of the recording, or out of order";
            ++next;
        }
        if (reply.bytes != clean.bytes) {
            EXPECT_TRUE(struck);
            EXPECT_TRUE(logged_more(log, clean_log)) << "pictures were lost without a word in the log";
        }
        EXPECT_TRUE(another_process_can_record()) << "the resume table was left locked";
    }
}

TEST_F(ServerFaultSweep, AVariableRequestAnswersOrLogsWhatItCouldNotRead) {
    const std::string query = "varlist=c_title[],utc_offset,aud_chans";
    Reply clean;
    std::vector<std::string> clean_log;
    const std::vector<Fault> faults = faults_met_by(
        [&] { clean = run_request(zefReader_variable_cgi, query, HOST, PORT, true); },
        {ZfOp::open, ZfOp::read, ZfOp::seek}, false, &clean_log);
    ASSERT_NE(clean.bytes.find("\"Camera\",60,0"), std::string::npos) << clean.bytes;
    ASSERT_GT(faults.size(), 10u);

    for (const Fault& f : faults) {
        SCOPED_TRACE(fault_name(f));
        LogCapture log;
        Reply reply;
        {
            ZfFaultScope faults_on;
            arm_fault(f);
            reply = run_request(zefReader_variable_cgi, query, HOST, PORT, true);
        }
        EXPECT_EQ(reply.result, static_cast<int>(reply.bytes.size()));
        EXPECT_EQ(reply.bytes.rfind("Content-type: text/html; charset=utf-8\r\n\r\n", 0), 0u);
        if (reply.bytes != clean.bytes) {
            EXPECT_TRUE(logged_more(log, clean_log)) << "a value changed without a word in the log: " << reply.bytes;
        }
    }
}

}  // namespace
}  // namespace server_test
