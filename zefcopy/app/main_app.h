// The application object: starts the main window (which starts the worker),
// and turns F1, pressed in any window of the program, into the about box.
// The program reads no command-line arguments.
#pragma once

#include <wx/app.h>

class MainApp : public wxApp {
  public:
    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;
};
