// Stop, open and quit while the worker scans or converts: the run winds up
// through its normal end, then the command is carried out.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine_harness.h"
#include "media_tools.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

// A worker whose reading pushes a command onto its own queue at the n-th
// packet of a scan or of a conversion, as a window would at that moment:
// the command then reaches the running loop through the queue, at a known
// place.
class Interrupted : public RemuxThread {
  public:
    Interrupted(wxEvtHandler* owner, CommandQueue* queue, bool duringConversion, int atPacket, Command command)
        : RemuxThread(owner, queue), m_duringConversion(duringConversion), m_at(atPacket), m_command(command) {}

    int ReadPacket(AVPacket* packet) override {
        int code = RemuxThread::ReadPacket(packet);
        if (code == 0 && m_converting == m_duringConversion && ++m_read == m_at) m_queue->Push(m_command);
        if (code == 0 && m_converting) ++converted;
        return code;
    }
    std::atomic<int> converted{0};

  private:
    bool m_duringConversion;
    int m_at;
    Command m_command;
    int m_read = 0;
};

Engine::Factory InterruptAt(bool duringConversion, int atPacket, Command command, Interrupted** made) {
    return [=](wxEvtHandler* owner, CommandQueue* queue) {
        *made = new Interrupted(owner, queue, duringConversion, atPacket, command);
        return *made;
    };
}

int PacketsIn(const std::string& path) {
    int n = 0;
    for (int s = 0; s < 2; ++s) n += static_cast<int>(ProbePackets(path, s).size());
    return n;
}

}  // namespace

TEST(EngineControl, StopDuringConversionWritesTrailerAndReportsDone) {
    Interrupted* worker = nullptr;
    Engine engine(InterruptAt(true, 20, Command(CMD_STOP), &worker));
    ASSERT_TRUE(engine.Open(MjpegAdpcmAvi()));
    std::string out = TempPath("stopped.avi");
    ASSERT_TRUE(engine.Convert({0, 1}, out, "avi")) << engine.log.errors();
    EXPECT_EQ(worker->converted.load(), 20) << "the loop ends at its next turn";
    // A valid, shorter file: its index and trailer are there and every
    // picture in it decodes.
    EXPECT_EQ(DecodeErrors(out), "");
    auto pictures = ProbePackets(out, 0);
    EXPECT_GT(pictures.size(), 5u);
    EXPECT_LT(pictures.size(), 40u);
    EXPECT_LT(PacketsIn(out), PacketsIn(MjpegAdpcmAvi()));
    // The worker is idle again and takes the next command.
    engine.Push(CMD_SELECT_STREAM, wxString(), 0);
    EXPECT_GE(engine.WaitFor(EVT_STREAM_SELECTED, engine.log.events.size()), 0);
}

TEST(EngineControl, OpenDuringScanReportsTheOldStreamsThenOpensTheNew) {
    Interrupted* worker = nullptr;
    Engine engine(InterruptAt(false, 5, Command(CMD_OPEN_FILE, wxString::FromUTF8(Mpeg4Avi())), &worker));
    engine.Push(CMD_OPEN_FILE, wxString::FromUTF8(MjpegAdpcmAvi()));
    ASSERT_GE(engine.WaitFor(EVT_STREAM_LIST), 0);
    int second = engine.WaitFor(EVT_STREAM_LIST, engine.WaitFor(EVT_STREAM_LIST) + 1);
    ASSERT_GE(second, 0) << engine.log.errors();
    std::vector<Event> opened = engine.log.of(EVT_FILE_OPENED);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].text, MjpegAdpcmAvi());
    EXPECT_EQ(opened[1].text, Mpeg4Avi());
    std::vector<Event> lists = engine.log.of(EVT_STREAM_LIST);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].value, 2) << "the interrupted input's streams are still reported";
    EXPECT_EQ(lists[1].value, 1);
    EXPECT_EQ(lists[1].list[0].rfind("Video: mpeg4", 0), 0u);
}

struct QuitCase {
    const char* name;
    bool duringConversion;
};

class EngineQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(EngineQuit, EndsTheRunThenTheThread) {
    Interrupted* worker = nullptr;
    Engine engine(InterruptAt(GetParam().duringConversion, 10, Command(CMD_QUIT), &worker));
    std::string out = TempPath(std::string("quit_") + GetParam().name + ".avi");
    engine.Push(CMD_OPEN_FILE, wxString::FromUTF8(MjpegAdpcmAvi()));
    if (GetParam().duringConversion) {
        engine.Push(CMD_SELECT_STREAM, wxString(), 0);
        engine.Push(CMD_SET_OUTPUT_FILE, wxString::FromUTF8(out));
        engine.Push(CMD_START_REMUX);
    }
    // The worker ends by itself: its last event answers the quit.
    ASSERT_GE(engine.WaitFor(CMD_QUIT), 0);
    engine.thread->Wait();
    std::vector<int> ids = engine.log.ids();
    EXPECT_EQ(ids.back(), CMD_QUIT);
    if (GetParam().duringConversion) {
        EXPECT_TRUE(engine.log.has(EVT_REMUX_DONE)) << "the conversion ends as a stopped one does";
        EXPECT_EQ(DecodeErrors(out), "");
    } else {
        EXPECT_TRUE(engine.log.has(EVT_STREAM_LIST)) << "the scan's streams are reported before the end";
        EXPECT_FALSE(engine.log.has(EVT_REMUX_DONE));
    }
    delete engine.thread;
    engine.thread = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineQuit, ::testing::Values(QuitCase{"scan", false}, QuitCase{"conversion", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST(EngineControl, IdleWorkerSleepsOnTheQueue) {
    Engine engine;
    ASSERT_GE(engine.WaitFor(EVT_THREAD_STARTED), 0);
    // Nothing queued: no event comes, and the worker's thread uses no time.
    clock_t before = clock();
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(engine.log.events.size(), 1u);
    EXPECT_EQ(engine.queue.Size(), 0u);
    EXPECT_LT(static_cast<double>(clock() - before) / CLOCKS_PER_SEC, 0.25)
        << "the process used the processor while idle";
}
