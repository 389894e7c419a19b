#include "log_line.h"

#include <wx/utils.h>

wxString LogLine(const wxString& now, const wxString& message) {
    if (message.empty())
        return wxString();
    wxString line = now + ": " + message;
    if (!message.EndsWith("\n"))
        line += "\n";
    return line;
}

void AppendLogLine(wxTextCtrl* log, const wxString& message, const wxColour& colour) {
    const wxString line = LogLine(wxNow(), message);
    if (line.empty())
        return;
    const wxTextAttr previous = log->GetDefaultStyle();
    log->SetDefaultStyle(wxTextAttr(colour));
    log->AppendText(line);
    log->SetDefaultStyle(previous);
}
