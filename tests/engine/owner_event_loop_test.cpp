// The worker wakes its owner's event loop after it has queued an event, on
// its own thread, and may do so after the owner has already handled that
// event and stopped waiting. The loop it found must still be there then.
#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <thread>

#include "engine_harness.h"
#include "media_tools.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

// What wxWidgets does on the worker's thread after queueing an event, cut in
// two: the active loop is read when the event is handled (the latest moment
// a worker held up between the two steps can have read it), and woken once
// the wait for the event is over.
class LateWakeUp {
  public:
    LateWakeUp(EventLog& log, int id) : m_log(log) {
        m_log.onEvent = [this, id](const Event& e) {
            if (e.id == id) m_found = wxEventLoopBase::GetActive();
        };
    }
    ~LateWakeUp() { m_log.onEvent = nullptr; }
    // Wakes the loop found, from another thread, if it is still the active
    // one; a loop that is no longer active may be gone, and waking it would
    // be the fault itself.
    ::testing::AssertionResult Wake() const {
        if (!m_found) return ::testing::AssertionFailure() << "no active loop when the event was handled";
        if (wxEventLoopBase::GetActive() != m_found)
            return ::testing::AssertionFailure() << "the loop active for the event went when the wait ended";
        std::thread worker([loop = m_found] { loop->WakeUp(); });
        worker.join();
        return ::testing::AssertionSuccess();
    }

  private:
    EventLog& m_log;
    wxEventLoopBase* m_found = nullptr;
};

}  // namespace

TEST(OwnerEventLoop, AWorkerWakingLateAfterAScanOrAConversionFindsTheLoop) {
    Engine engine;
    {
        LateWakeUp late(engine.log, EVT_STREAM_LIST);
        ASSERT_TRUE(engine.Open(MjpegAvi())) << engine.log.errors();
        EXPECT_TRUE(late.Wake());
    }
    {
        LateWakeUp late(engine.log, EVT_REMUX_DONE);
        ASSERT_TRUE(engine.Convert({0}, TempPath("late_wakeup.avi"), "avi")) << engine.log.errors();
        EXPECT_TRUE(late.Wake());
    }
    // The loop goes on delivering the worker's events.
    engine.Push(CMD_SELECT_STREAM, wxString(), 0);
    EXPECT_GE(engine.WaitFor(EVT_STREAM_SELECTED, engine.log.events.size()), 0);
}
