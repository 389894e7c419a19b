#include "stream_event.h"

wxDEFINE_EVENT(STREAM_COMMAND_EVENT, wxThreadEvent);

namespace {

void Post(wxEvtHandler* owner, wxThreadEvent& event) {
    if (!owner) return;
    // AddPendingEvent queues a clone, made under the handler's own lock;
    // wxThreadEvent's clone copies the string and the payload deeply.
    owner->AddPendingEvent(event);
}

}  // namespace

void PostIntText(wxEvtHandler* owner, int id, int value, const wxString& text) {
    wxThreadEvent event(STREAM_COMMAND_EVENT, id);
    event.SetInt(value);
    event.SetString(text);
    Post(owner, event);
}

void PostIntData(wxEvtHandler* owner, int id, int value, const wxArrayString& list) {
    wxThreadEvent event(STREAM_COMMAND_EVENT, id);
    event.SetInt(value);
    event.SetPayload(list);
    Post(owner, event);
}

void PostInt(wxEvtHandler* owner, int id, int value) {
    wxThreadEvent event(STREAM_COMMAND_EVENT, id);
    event.SetInt(value);
    Post(owner, event);
}

void PostText(wxEvtHandler* owner, int id, const wxString& text) {
    wxThreadEvent event(STREAM_COMMAND_EVENT, id);
    event.SetString(text);
    Post(owner, event);
}

wxArrayString EventList(const wxThreadEvent& event) {
    if (event.GetId() != CtrlEvent::EVT_STREAM_LIST && event.GetId() != CtrlEvent::EVT_FILE_LIST) return {};
    // Both list events are only ever posted with their list.
    return event.GetPayload<wxArrayString>();
}
