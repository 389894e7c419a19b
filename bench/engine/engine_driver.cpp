#include "engine_driver.h"

#include <wx/evtloop.h>

#include <chrono>
#include <cstdarg>

extern "C" {
#include <libavutil/log.h>
}

#include "command_queue.h"
#include "owner_event_loop.h"
#include "remux_thread.h"
#include "stream_event.h"

using namespace CtrlEvent;

namespace engine_bench {

namespace {

void SilentLog(void*, int, const char*, va_list) {}

// Receives the worker's events and ends the event loop at the end of each
// phase: the scan (stream list or error) and the conversion (done or error).
class Receiver : public wxEvtHandler {
  public:
    Receiver() { Bind(STREAM_COMMAND_EVENT, &Receiver::OnEvent, this); }

    // Runs the loop until the phase ends; the events of the phase are handled
    // on this thread, as a window's are.
    void RunPhase() {
        m_phaseOver = false;
        while (!m_phaseOver) m_loop.Get().Run();
    }

    int streams = 0;
    ConversionResult result;

  private:
    void OnEvent(wxThreadEvent& event) {
        ++result.events;
        switch (event.GetId()) {
            case EVT_LOG_ERROR:
            case EVT_LOG_WARNING:
            case EVT_LOG_INFO:
            case EVT_LOG_DEBUG:
                ++result.logEvents;
                return;
            case EVT_STREAM_LIST:
                streams = event.GetInt();
                return End();
            case EVT_REMUX_DONE:
                result.done = result.error.empty();
                return End();
            case EVT_ERROR:
                result.error = event.GetString().utf8_string();
                return End();
            default:
                return;
        }
    }
    void End() {
        m_phaseOver = true;
        m_loop.Get().Exit(0);
    }

    // One loop for both phases, made before the worker starts and destroyed
    // after it has ended (the receiver outlives the worker), since the worker
    // wakes it after every event.
    OwnerEventLoop m_loop;
    bool m_phaseOver = false;
};

}  // namespace

ConversionResult RunConversion(const Conversion& c) {
    Receiver receiver;
    CommandQueue queue(&receiver);
    auto* worker = new RemuxThread(&receiver, &queue, wxTHREAD_JOINABLE);
    if (!c.logCallback) av_log_set_callback(SilentLog);
    worker->Create();
    worker->Run();
    auto push = [&](int id, const wxString& text = wxString(), int value = 0) {
        queue.Push(Command(id, text, value));
    };
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
    Clock::time_point start = Clock::now();
    push(CMD_OPEN_FILE, wxString::FromUTF8(c.input));
    receiver.RunPhase();
    receiver.result.scanSeconds = seconds(start);
    if (receiver.result.error.empty()) {
        for (int i = 0; i < receiver.streams; ++i) push(CMD_SELECT_STREAM, wxString(), i);
        push(CMD_SET_OUTPUT_FILE, wxString::FromUTF8(c.output));
        push(CMD_SET_OUTPUT_FORMAT, wxString::FromUTF8(c.format));
        if (!c.audio.empty()) push(CMD_SET_AUDIO_CODEC, wxString::FromUTF8(c.audio));
        push(CMD_SET_FPS_OVERRIDE, wxString::FromCDouble(c.fps));
        start = Clock::now();
        push(CMD_START_REMUX);
        receiver.RunPhase();
        receiver.result.convertSeconds = seconds(start);
    }
    push(CMD_QUIT);
    worker->Wait();
    delete worker;
    return receiver.result;
}

}  // namespace engine_bench
