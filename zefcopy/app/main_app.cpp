#include "main_app.h"

#include <csignal>

#include "main_frame.h"

bool MainApp::OnInit() {
    // wxApp::OnInit is not called: it would parse the command line, and the
    // program takes nothing from it.
    // Under a file size limit a write past it fails (EFBIG) and the worker
    // reports the conversion as failed, instead of the program vanishing
    // with the user's window.
    std::signal(SIGXFSZ, SIG_IGN);
    MainFrame* frame = new MainFrame(nullptr);
    SetTopWindow(frame);
    GetTopWindow()->Show();
    return true;
}

int MainApp::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return Event_Skip;
    if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_F1)
        return Event_Skip;
    if (MainFrame* frame = dynamic_cast<MainFrame*>(GetTopWindow()))
        frame->ShowAbout();
    // F1 never reaches the focused control, main window or not.
    return Event_Processed;
}
