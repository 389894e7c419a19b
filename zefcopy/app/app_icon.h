// The program's icon for its windows, drawn from the same SVG file that is
// installed for the desktop.
#pragma once

#include <wx/iconbndl.h>

wxIconBundle AppIcons();
