// The two naming rules of the main window, kept apart from the window so they
// read (and are tested) as plain rules.
#pragma once

#include <wx/string.h>

// A JPEG picture stands for the numbered run of pictures it belongs to: the
// last run of decimal digits in its name (no folder, no extension) becomes
// the number of FFmpeg's numbered-picture pattern, "%d", or "%04d" and the
// like when the number is written with leading zeros, so that the pattern
// takes in the picked picture itself ("pic0005.jpg" gives "pic%04d.jpg",
// "cam2_0005.jpg" gives "cam2_%04d.jpg", "pic5.jpg" gives "pic%d.jpg"). A
// name without digits is returned unchanged.
wxString NumberedPicturePattern(const wxString& path);

// Whether a path loaded as input is a JPEG picture (extension "jpg", any case).
bool IsJpegPicture(const wxString& path);

// "Match Input": the input path with its extension replaced by the output
// format's label exactly as shown ("ASF", "AVI", "JPG", "MP4" or "ZEF"); a
// path without extension gains one. Empty for an empty input path.
wxString MatchInputOutputPath(const wxString& inputPath, const wxString& formatLabel);
