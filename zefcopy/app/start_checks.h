// The checks the Start button makes before a conversion is started: the
// containers that take the program's PCM audio, and JPEG pictures only from
// JPEG streams.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

struct StartChoice {
    std::vector<wxString> checkedDescriptions;  // the checked Streams lines
    std::vector<bool> checked;                  // per input stream index
    wxArrayString codecs;                       // codec short name per input stream index
    wxString formatLabel;                       // "ASF", "AVI", "JPG", "MP4" or "ZEF"
};

// Empty when the conversion may start, otherwise the message that refuses it.
// When both checks fail, the JPEG message is the one given.
wxString StartRefusal(const StartChoice& choice);

// Whether a Streams line describes an audio stream.
bool DescribesAudio(const wxString& description);
