// The two naming rules of the main window, kept apart from the window so they
// read (and are tested) as plain rules.
#pragma once

#include <wx/string.h>

// A JPEG picture stands for the numbered run of pictures it belongs to: the
// characters of its name (no folder, no extension) from the first decimal
// digit to the last one, whatever lies between them, become "%d", the
// numbered-picture pattern FFmpeg reads a run of pictures through. A name
// without digits is returned unchanged.
wxString NumberedPicturePattern(const wxString& path);

// Whether a path loaded as input is a JPEG picture (extension "jpg", any case).
bool IsJpegPicture(const wxString& path);

// "Match Input": the input path with its extension replaced by the output
// format's label exactly as shown ("ASF", "AVI", "JPG", "MP4" or "ZEF"); a
// path without extension gains one. Empty for an empty input path.
wxString MatchInputOutputPath(const wxString& inputPath, const wxString& formatLabel);
