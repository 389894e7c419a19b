/*
 * Recognises the image2 muxer and works out the numbered file name and the folder for its
 * pictures.
 */
#include "jpeg_names.h"

#include <wx/filename.h>

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

bool IsPictureMuxer(const AVOutputFormat* muxer) { return muxer && std::strcmp(muxer->name, "image2") == 0; }

wxString NumberedPictureName(const wxString& path) {
    char probe[4096];
    // This trial expansion with number 1 succeeds only if the path holds exactly one number
    // pattern and the result fits the buffer.
    if (av_get_frame_filename2(probe, sizeof probe, path.utf8_str(), 1, 0) == 0) return path;
    wxFileName name(path);
    wxString base = name.GetName();
    // Doubled percent signs come out as single ones when the pattern is expanded: "50%.png"
    // becomes "50%%_%06d.png".
    base.Replace("%", "%%");
    wxString dir = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    dir.Replace("%", "%%");
    wxString ext = name.HasExt() ? "." + name.GetExt() : wxString();
    ext.Replace("%", "%%");
    return dir + base + "_%06d" + ext;
}

wxString PictureFolder(const wxString& path) {
    wxString folder = wxFileName(path).GetPath();
    return folder.empty() ? wxString(".") : folder;
}
