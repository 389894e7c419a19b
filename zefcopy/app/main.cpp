// ZefCopy: the entry point hands control to wxWidgets, which makes the one
// MainApp and runs it until the main window is gone.
#include "main_app.h"

wxIMPLEMENT_APP(MainApp);
