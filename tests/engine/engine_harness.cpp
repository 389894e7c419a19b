#include "engine_harness.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace CtrlEvent;

namespace engine_test {

namespace {

// Longer than any run of the tests takes to wind up on a loaded machine.
constexpr std::chrono::seconds kQuitTimeout{60};

}  // namespace

EventLog::EventLog() { Bind(STREAM_COMMAND_EVENT, &EventLog::OnEvent, this); }

void EventLog::OnEvent(wxThreadEvent& event) {
    Event e{event.GetId(), event.GetInt(), event.GetString().utf8_string(), {}};
    if (e.id == EVT_STREAM_LIST || e.id == EVT_FILE_LIST)
        for (const wxString& s : EventList(event)) e.list.push_back(s.utf8_string());
    events.push_back(e);
    if (onEvent) onEvent(events.back());
}

std::vector<int> EventLog::ids() const {
    std::vector<int> out;
    for (const Event& e : events) out.push_back(e.id);
    return out;
}

std::vector<Event> EventLog::of(int id) const {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.id == id) out.push_back(e);
    return out;
}

bool EventLog::has(int id) const { return count(id) > 0; }

size_t EventLog::count(int id) const { return of(id).size(); }

std::string EventLog::errors() const {
    std::string out;
    for (const Event& e : events)
        if (e.id == EVT_ERROR || e.id == EVT_LOG_ERROR) out += e.text + "\n";
    return out;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The program's one loop (main.cpp), never one of this wait's own: a
    // worker may still be waking the loop it found active after this wait
    // has seen its event and returned (see owner_event_loop.h).
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The worker's events wait in the handler's pending list until the
        // application processes them, as a window's event loop does.
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (done()) break;
        if (loop)
            loop->DispatchTimeout(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Engine::Engine(const Factory& make) {
    thread = make ? make(&log, &queue) : new RemuxThread(&log, &queue, wxTHREAD_JOINABLE);
    thread->Create();
    thread->Run();
}

Engine::~Engine() { Quit(); }

void Engine::Quit() {
    if (!thread) return;
    // The worker answers a quit with its last event. One that does not
    // answer would keep Wait() from ever returning, and the test would sit
    // until the test runner kills it: say so and end the process instead.
    if (!log.has(CMD_QUIT)) {
        size_t before = log.events.size();
        Push(CMD_QUIT);
        if (WaitFor(CMD_QUIT, before, kQuitTimeout) < 0) {
            std::fprintf(stderr, "engine_harness: the worker did not end within %lld s of CMD_QUIT\n",
                         static_cast<long long>(kQuitTimeout.count()));
            std::abort();
        }
    }
    thread->Wait();
    delete thread;
    thread = nullptr;
    // Deliver what the worker posted last (its CMD_QUIT).
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
}

int Engine::WaitForAny(const std::vector<int>& ids, size_t after, std::chrono::milliseconds timeout) {
    int found = -1;
    PumpUntil(
        [&] {
            for (size_t k = after; k < log.events.size(); ++k)
                for (int id : ids)
                    if (log.events[k].id == id) {
                        found = static_cast<int>(k);
                        return true;
                    }
            return false;
        },
        timeout);
    return found;
}

int Engine::WaitFor(int id, size_t after, std::chrono::milliseconds timeout) {
    return WaitForAny({id}, after, timeout);
}

bool Engine::Open(const std::string& path) {
    size_t before = log.events.size();
    Push(CMD_OPEN_FILE, wxString::FromUTF8(path));
    // A scan ends with EVT_PROGRESS(-1) after its last EVT_FILE_INDEX, and
    // a stream list follows when the input has streams.
    int k = WaitForAny({EVT_STREAM_LIST, EVT_ERROR}, before);
    return k >= 0 && log.events[k].id == EVT_STREAM_LIST;
}

bool Engine::Convert(const std::vector<int>& streams, const std::string& output, const std::string& format,
                     const std::string& audio, double fps, bool startFromZero) {
    size_t before = log.events.size();
    for (int s : streams) Push(CMD_SELECT_STREAM, wxString(), s);
    Push(CMD_SET_OUTPUT_FILE, wxString::FromUTF8(output));
    if (!format.empty()) Push(CMD_SET_OUTPUT_FORMAT, wxString::FromUTF8(format));
    if (!audio.empty()) Push(CMD_SET_AUDIO_CODEC, wxString::FromUTF8(audio));
    Push(CMD_SET_FPS_OVERRIDE, wxString::FromCDouble(fps));
    Push(CMD_SET_START_FROM_ZERO, wxString(), startFromZero ? 1 : 0);
    Push(CMD_START_REMUX);
    int k = WaitForAny({EVT_REMUX_DONE, EVT_ERROR}, before, std::chrono::seconds(120));
    return k >= 0 && log.events[k].id == EVT_REMUX_DONE;
}

}  // namespace engine_test
