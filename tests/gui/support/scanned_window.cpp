/*
 * Carries out the steps window tests have in common: opening the main window, loading an input,
 * ticking a stream, pressing a button and waiting for a status text. Actions that go through the
 * worker are followed in two stages, first the command in the frame's sent list, then its effect
 * in the controls. Waiting runs the event loop, so these functions belong on the GUI thread.
 */
#include "support/scanned_window.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include "support/gui_env.h"

namespace gui_test {

ProbedMainFrame* OpenMainWindow() {
    // Not deleted by the caller: wxWidgets destroys the frame after it is closed, which
    // GuiTest::TearDown does for windows without a parent.
    ProbedMainFrame* frame = new ProbedMainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    RunFor(0.2);
    return frame;
}

bool LoadInput(ProbedMainFrame* frame, const std::string& path, bool type) {
    wxTextCtrl* field = frame->m_inputPicker->GetTextCtrl();
    // Marks where new commands begin, so an open command from an earlier input is not taken for
    // this one.
    const size_t before = frame->sent.size();
    if (type) {
        BringToFront(frame);
        field->SetFocus();
        field->SelectAll();
        RunFor(0.05);
        TypeText(wxString::FromUTF8(path));
    } else {
        field->SetValue(wxString::FromUTF8(path));
    }
    bool asked = RunUntil([&] {
        for (size_t i = before; i < frame->sent.size(); ++i)
            if (frame->sent[i].id == CtrlEvent::CMD_OPEN_FILE)
                return true;
        return false;
    }, 20);
    // The open command has to be seen first, since an empty status and a filled list may still be
    // those of the previous input.
    return asked && RunUntil([&] { return frame->Status().empty() && frame->m_streamsList->GetCount() > 0; }, 60);
}

// Clicks the box and succeeds when the matching select or deselect command was sent for this line
// and the box ends in the opposite state to the one it started in. A failure is also added to the
// test's results, saying how far it got.
bool ToggleStream(ProbedMainFrame* frame, int index) {
    const bool wanted = !frame->m_streamsList->IsChecked(index);
    const int command = wanted ? CtrlEvent::CMD_SELECT_STREAM : CtrlEvent::CMD_DESELECT_STREAM;
    const size_t before = frame->sent.size();
    bool sent = false;
    auto hasSent = [&] {
        for (size_t i = before; i < frame->sent.size(); ++i)
            sent = sent || (frame->sent[i].id == command && frame->sent[i].value == index);
        return sent;
    };
    // A list just filled may not be laid out yet when the first click comes
    // (GTK places its lines when idle); a person clicks again.
    for (int attempt = 0; attempt < 3 && !sent; ++attempt) {
        BringToFront(frame);
        ClickCheckBoxOf(frame->m_streamsList, index);
        // Clicking again is right only while no command has gone out, because a second click after
        // a successful one would turn the stream back.
        RunUntil(hasSent, 2);
    }
    // The click toggles the box at once; the tick stays once the worker
    // confirms it.
    const bool done = sent && RunUntil([&] { return frame->m_streamsList->IsChecked(index) == wanted; }, 10);
    if (!done)
        ADD_FAILURE() << "line " << index << ": " << (sent ? "sent, " : "nothing sent, ")
                      << (frame->m_streamsList->IsChecked(index) ? "ticked" : "not ticked");
    return done;
}

void Press(wxWindow* button) {
    BringToFront(wxGetTopLevelParent(button));
    Click(button);
}

// The text must match in full. The status is looked at from time to time, so one that comes and
// goes between two checks is missed.
bool WaitForStatus(ProbedMainFrame* frame, const wxString& text, double seconds) {
    return RunUntil([&] { return frame->Status() == text; }, seconds);
}

}  // namespace gui_test
