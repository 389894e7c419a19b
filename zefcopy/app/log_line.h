// The main window's log: one line per message, local time first, in the
// colour of the message's level.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <vector>

// "<now>: <message>" ending in one line break; empty for an empty message.
// `now` is wxNow()'s 24-character form, e.g. "Wed Jan 30 13:24:48 2013".
wxString LogLine(const wxString& now, const wxString& message);

// Appends log lines to a text control. A conversion can report thousands of
// messages a second (two for every picture of JPG output); lines are
// collected as they come and appended together a moment later, so the
// window keeps pace with the worker and stays responsive.
class LogView {
  public:
    explicit LogView(wxTextCtrl* text);
    ~LogView();
    LogView(const LogView&) = delete;
    LogView& operator=(const LogView&) = delete;

    // The line for `message` at the end of the log, in `colour`; the
    // control's default style is left as it was. An empty message adds
    // nothing.
    void Add(const wxString& message, const wxColour& colour);
    // Appends what has been collected now.
    void Flush();

  private:
    struct Run {
        wxColour colour;
        wxString text;
    };
    wxTextCtrl* m_text;
    wxTimer m_flushTimer;
    std::vector<Run> m_pending;
};
