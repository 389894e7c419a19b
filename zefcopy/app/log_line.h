// The lines of the main window's log: local time, the message, one colour per
// level.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/textctrl.h>

// "<now>: <message>" ending in one line break; empty for an empty message.
// `now` is wxNow()'s 24-character form, e.g. "Wed Jan 30 13:24:48 2013".
wxString LogLine(const wxString& now, const wxString& message);

// Appends the line for `message` at the end of `log` in `colour`, leaving the
// control's default style as it was.
void AppendLogLine(wxTextCtrl* log, const wxString& message, const wxColour& colour);
