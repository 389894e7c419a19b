/*
 * Joins the product version and the build constant into one text.
 */
#include "program_version.h"

#include "zefcopy_version.h"

wxString ProgramVersionText() { return wxString::Format("%s (%s)", ZEFCOPY_PRODUCT_VERSION, ZEFCOPY_BUILD); }
