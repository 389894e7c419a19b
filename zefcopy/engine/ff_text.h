// Text at the FFmpeg boundary. Paths and names go to FFmpeg as UTF-8; what
// comes back is taken as UTF-8 or in the system's code page, as each kind of
// text is written. A text that is not valid in the expected encoding is
// taken byte for byte rather than dropped, so no message is lost.
#pragma once

#include <wx/string.h>

// Log messages, codec short names, the encoder's error texts.
wxString FromFFmpegUtf8(const char* text);
// Error-code texts, "title" metadata, codec descriptions, file-list paths.
wxString FromSystemCodePage(const char* text);
