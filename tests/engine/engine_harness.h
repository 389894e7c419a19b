// A RemuxThread driven as the window drives it: commands pushed onto its
// queue, its events collected by a handler and delivered by a console event
// loop on the test's thread.
#pragma once

#include <wx/event.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_queue.h"
#include "remux_thread.h"
#include "stream_event.h"

namespace engine_test {

struct Event {
    int id;
    int value;
    std::string text;
    std::vector<std::string> list;  // EVT_STREAM_LIST and EVT_FILE_LIST
};

// Collects every STREAM_COMMAND_EVENT it is sent, in order.
class EventLog : public wxEvtHandler {
  public:
    EventLog();
    std::vector<Event> events;
    // Called for each event as it arrives, on the test's thread.
    std::function<void(const Event&)> onEvent;

    // Ids only, in order.
    std::vector<int> ids() const;
    // The events of one id.
    std::vector<Event> of(int id) const;
    bool has(int id) const;
    size_t count(int id) const;
    // Texts of the EVT_ERROR and EVT_LOG_ERROR events, for failure messages.
    std::string errors() const;

  private:
    void OnEvent(wxThreadEvent& event);
};

// Delivers pending events until `done` holds or `timeout` passes; false on
// timeout.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

class Engine {
  public:
    using Factory = std::function<RemuxThread*(wxEvtHandler* owner, CommandQueue* queue)>;
    // Starts the worker thread: a RemuxThread, or what `make` makes.
    explicit Engine(const Factory& make = nullptr);
    // Quits it (if it still runs), waits for it, deletes it. A worker that
    // does not answer the quit within a minute ends the test program.
    ~Engine();

    void Push(int id, const wxString& text = wxString(), int value = 0) { queue.Push(Command(id, text, value)); }
    // Pumps until an event of `id` arrives after the `after`-th event;
    // returns its position or -1 on timeout.
    int WaitFor(int id, size_t after = 0, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Pumps until one of `ids` has arrived (after the `after`-th event).
    int WaitForAny(const std::vector<int>& ids, size_t after = 0,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Open a file and wait for its scan to end (EVT_STREAM_LIST or an error).
    bool Open(const std::string& path);
    // Select the streams, set output, format and settings, start, and wait
    // for EVT_REMUX_DONE or EVT_ERROR. True on EVT_REMUX_DONE.
    bool Convert(const std::vector<int>& streams, const std::string& output, const std::string& format,
                 const std::string& audio = "", double fps = 0, bool startFromZero = true);
    // Quits the worker and waits for it to end.
    void Quit();

    EventLog log;
    CommandQueue queue{&log};
    RemuxThread* thread = nullptr;
};

}  // namespace engine_test
