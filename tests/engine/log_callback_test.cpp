// FFmpeg's log lines reach the window as log events by level, whole up to
// the 10240-byte buffer, read as UTF-8, and stop when the engine goes.
#include <gtest/gtest.h>
#include <wx/app.h>

extern "C" {
#include <libavutil/log.h>
}

#include "engine_harness.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

// Events sit in the handler's pending list until the application processes them, so that comes
// first. Emptying the log afterwards makes each call return only what came since the last one.
std::vector<Event> Delivered(EventLog& log) {
    wxTheApp->ProcessPendingEvents();
    std::vector<Event> out = log.events;
    log.events.clear();
    return out;
}

}  // namespace

TEST(LogCallback, PostsEveryLevelAsItsEvent) {
    EventLog log;
    CommandQueue queue(&log);
    // The worker is neither created nor run here: constructing the engine is enough for the lines
    // logged on this thread to become events.
    RemuxThread engine(&log, &queue);
    struct Case {
        int level, event;
    } cases[] = {{AV_LOG_PANIC, EVT_LOG_ERROR},     {AV_LOG_FATAL, EVT_LOG_ERROR},  {AV_LOG_ERROR, EVT_LOG_ERROR},
                 {AV_LOG_WARNING, EVT_LOG_WARNING}, {AV_LOG_INFO, EVT_LOG_INFO},    {AV_LOG_VERBOSE, EVT_LOG_DEBUG},
                 {AV_LOG_DEBUG, EVT_LOG_DEBUG},     {AV_LOG_TRACE, EVT_LOG_DEBUG},  {AV_LOG_QUIET, EVT_LOG_DEBUG}};
    // AV_LOG_QUIET is -8, below AV_LOG_PANIC at 0, so a mapping that tests only for "at most
    // AV_LOG_ERROR" would turn it into an error event and fail the last case.
    for (const Case& c : cases) {
        av_log(nullptr, c.level, "level %d: %s\n", c.level, "caf\xc3\xa9");
        std::vector<Event> got = Delivered(log);
        ASSERT_EQ(got.size(), 1u) << "level " << c.level << " is posted, whatever the level";
        EXPECT_EQ(got[0].id, c.event) << "level " << c.level;
        EXPECT_EQ(got[0].text, "level " + std::to_string(c.level) + ": caf\xc3\xa9\n") << "read as UTF-8";
    }
}

TEST(LogCallback, CutsALongMessageAtItsBuffer) {
    EventLog log;
    CommandQueue queue(&log);
    RemuxThread engine(&log, &queue);
    // One-byte characters, so the cut cannot fall inside a UTF-8 sequence.
    const std::string longer(20000, 'x');
    av_log(nullptr, AV_LOG_WARNING, "%s", longer.c_str());
    std::vector<Event> got = Delivered(log);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, std::string(10239, 'x')) << "10240 bytes with the terminating zero";
}

TEST(LogCallback, DropsMessagesOnceTheEngineIsGone) {
    EventLog log;
    CommandQueue queue(&log);
    {
        RemuxThread engine(&log, &queue);
        av_log(nullptr, AV_LOG_ERROR, "while it lives\n");
    }
    av_log(nullptr, AV_LOG_ERROR, "after it\n");
    // The first event is delivered only now, after its engine has been destroyed: a message
    // already queued must survive the engine.
    std::vector<Event> got = Delivered(log);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "while it lives\n");
}
