/*
 * Stamps messages with the time, collects them in m_pending as runs of one colour, and appends the
 * runs to the text control when a one-shot timer fires or Flush is called directly.
 */
#include "log_line.h"

#include <wx/utils.h>

namespace {

// How long collected lines wait before they are appended.
constexpr int kFlushDelayMs = 50;

}  // namespace

wxString LogLine(const wxString& now, const wxString& message) {
    if (message.empty())
        return wxString();
    wxString line = now + ": " + message;
    if (!message.EndsWith("\n"))
        line += "\n";
    return line;
}

LogView::LogView(wxTextCtrl* text) : m_text(text) {
    m_flushTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Flush(); });
}

LogView::~LogView() { m_flushTimer.Stop(); }

void LogView::Add(const wxString& message, const wxColour& colour) {
    const wxString line = LogLine(wxNow(), message);
    if (line.empty())
        return;
    // Neighbouring lines of one colour share a run, which saves a style change and an append for
    // each; the order of messages is kept.
    if (!m_pending.empty() && m_pending.back().colour == colour)
        m_pending.back().text += line;
    else
        m_pending.push_back(Run{colour, line});
    // A running timer is not restarted, otherwise a steady flow of messages would keep putting the
    // flush off.
    if (!m_flushTimer.IsRunning())
        m_flushTimer.StartOnce(kFlushDelayMs);
}

void LogView::Flush() {
    m_flushTimer.Stop();
    if (m_pending.empty())
        return;
    const wxTextAttr previous = m_text->GetDefaultStyle();
    for (const Run& run : m_pending) {
        m_text->SetDefaultStyle(wxTextAttr(run.colour));
        m_text->AppendText(run.text);
    }
    m_text->SetDefaultStyle(previous);
    m_pending.clear();
}
