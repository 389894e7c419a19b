// The conversion engine in a console program: the worker on its own thread,
// its events delivered to a console event loop on the main thread, exactly
// as the desktop window receives them.
#pragma once

#include <wx/event.h>
#include <wx/init.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "command_queue.h"
#include "owner_event_loop.h"
#include "remux_thread.h"
#include "stream_event.h"

class ConsoleEngine : public wxEvtHandler {
  public:
    // Starts the worker. Ctrl-C (SIGINT) and SIGTERM are turned into
    // CMD_STOP while it lives, as the window's Stop button.
    ConsoleEngine();
    // Quits the worker (a run under way winds up first) and waits for it.
    ~ConsoleEngine() override;

    void Push(int id, const wxString& text = wxString(), int value = 0);
    // Runs the event loop, handing every event to `handle` until it returns
    // true (the run is over).
    void RunUntil(const std::function<bool(const wxThreadEvent&)>& handle);
    // How many times Ctrl-C or SIGTERM arrived.
    int StopRequests() const { return m_stops.load(); }

  private:
    void OnEvent(wxThreadEvent& event);
    void WatchSignals();

    wxInitializer m_wx;
    // Made before the worker starts and destroyed after it has ended: the
    // worker wakes it after every event, also after the last one of a run.
    OwnerEventLoop m_loop;
    CommandQueue m_queue{this};
    RemuxThread* m_thread = nullptr;
    std::function<bool(const wxThreadEvent&)> m_handle;
    std::thread m_signals;
    std::atomic<int> m_stops{0};
};
