// The program's version text, "2.4.0 (9111)": product version and build
// number. Linux executables carry no version resource, so both come from the
// build's constants (ZEFCOPY_VERSION, ZEFCOPY_BUILD_NUMBER in the top
// CMakeLists.txt).
#pragma once

#include <wx/string.h>

wxString ProgramVersionText();
