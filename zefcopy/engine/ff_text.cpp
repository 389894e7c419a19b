/*
 * Each converter takes an empty result for non-empty input as a failed decoding and tries the next
 * one, ending with one character per byte.
 */
#include "ff_text.h"

#include <wx/strconv.h>

wxString FromFFmpegUtf8(const char* text) {
    if (!text || !*text) return wxString();
    wxString s = wxString::FromUTF8(text);
    return s.empty() ? wxString::From8BitData(text) : s;
}

wxString FromSystemCodePage(const char* text) {
    if (!text || !*text) return wxString();
    wxString s(text, wxConvLibc);
    if (s.empty()) s = wxString::FromUTF8(text);
    return s.empty() ? wxString::From8BitData(text) : s;
}
