// STREAM_COMMAND_EVENT: the one event type through which the worker answers.
// Its id is a CtrlEvent::StreamCommand value; GetInt() and GetString() carry
// the int and text of the payload, and the two list events carry their
// list as the event's payload (EventList).
//
// The events are wxThreadEvent, the command event of wxWidgets' base
// library (wxCommandEvent belongs to the GUI library, which the engine does
// not use). They are posted with AddPendingEvent and handled later on the
// thread that runs the owner's event loop; wxThreadEvent copies its string
// and payload deeply, so nothing an event holds is shared with the worker,
// and nothing in it is for the receiver to free:
//  - EVT_STREAM_LIST: GetInt() descriptions, EventList() gives them.
//  - EVT_FILE_LIST: GetInt() files, EventList() gives their paths, copied
//    out of the input format when the event is posted.
//
// A window's static event table takes them with
//     EVT_STREAM_COMMAND(wxID_ANY, MainFrame::OnWorkerEvent)
// for a handler `void OnWorkerEvent(wxThreadEvent& event)`, or with
//     Bind(STREAM_COMMAND_EVENT, &MainFrame::OnWorkerEvent, this).
#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

#include "stream_command.h"

wxDECLARE_EVENT(STREAM_COMMAND_EVENT, wxThreadEvent);

#define EVT_STREAM_COMMAND(id, func) wx__DECLARE_EVT1(STREAM_COMMAND_EVENT, id, wxThreadEventHandler(func))

// The four posting helpers: each builds a STREAM_COMMAND_EVENT with the id
// and hands a copy to `owner`'s pending events. A null owner drops it.
void PostIntText(wxEvtHandler* owner, int id, int value, const wxString& text);
// Int and a list (the "client data" of the two list events).
void PostIntData(wxEvtHandler* owner, int id, int value, const wxArrayString& list);
void PostInt(wxEvtHandler* owner, int id, int value);
void PostText(wxEvtHandler* owner, int id, const wxString& text);

// The list an EVT_STREAM_LIST or EVT_FILE_LIST event carries (empty for
// any other event).
wxArrayString EventList(const wxThreadEvent& event);
