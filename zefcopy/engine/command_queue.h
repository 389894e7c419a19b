// The one object the main window and the worker share: a first-in first-out
// queue of commands. Any thread pushes; only the worker pops, sleeping on the
// semaphore while the queue is empty, so an idle worker costs nothing.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <deque>

#include "stream_command.h"

// One order for the worker. Fields its id does not use stay empty or 0.
struct Command {
    int id = CtrlEvent::CMD_NONE;  // a CtrlEvent::StreamCommand value
    wxString text;
    int value = 0;

    Command() = default;
    Command(int id_, const wxString& text_ = wxString(), int value_ = 0) : id(id_), text(text_), value(value_) {}
};

class CommandQueue {
  public:
    // `owner` is where the worker's events go (the main window, or any event
    // handler of a console program). The queue does not own it.
    explicit CommandQueue(wxEvtHandler* owner);

    // Any thread: appends the command and wakes the worker.
    void Push(const Command& command);
    // The worker only: blocks until a command is queued, then removes and
    // returns the first one. The text is a deep copy, owned by the caller.
    Command Pop();
    // The number of queued commands, read under the lock (never blocks on
    // the semaphore, so the working loops can poll it between packets).
    size_t Size();

    wxEvtHandler* GetOwner() const { return m_owner; }

  private:
    wxEvtHandler* m_owner;
    wxMutex m_mutex;
    wxSemaphore m_semaphore;  // one count per queued command; initial 0, no maximum
    std::deque<Command> m_commands;
};
