// JPG output writes one file per picture. Its files are named from the
// output path by a number before the extension: "out.jpg" gives
// "out_000001.jpg", "out_000002.jpg", ... A path that already holds one
// number pattern of the picture muxer ("pic%04d.jpg") is used as it is.
#pragma once

#include <wx/string.h>

struct AVOutputFormat;

// Whether the muxer writes each picture to a file of its own.
bool IsPictureMuxer(const AVOutputFormat* muxer);
// The numbered name for `path` (see above); a '%' of the path itself is
// kept literally.
wxString NumberedPictureName(const wxString& path);
// The folder the numbered files go to ("." for a bare name).
wxString PictureFolder(const wxString& path);
