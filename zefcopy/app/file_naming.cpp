#include "file_naming.h"

#include <wx/filename.h>

wxString NumberedPicturePattern(const wxString& path) {
    wxString directory, name, extension;
    bool hasExtension = false;
    wxString volume;
    wxFileName::SplitPath(path, &volume, &directory, &name, &extension, &hasExtension);
    const size_t first = name.find_first_of("0123456789");
    if (first == wxString::npos)
        return path;
    const size_t last = name.find_last_of("0123456789");
    name.replace(first, last - first + 1, "%d");
    wxFileName pattern;
    pattern.Assign(volume, directory, name, extension, hasExtension);
    return pattern.GetFullPath();
}

bool IsJpegPicture(const wxString& path) {
    wxString extension;
    wxFileName::SplitPath(path, nullptr, nullptr, &extension);
    return extension.Lower() == "jpg";
}

wxString MatchInputOutputPath(const wxString& inputPath, const wxString& formatLabel) {
    if (inputPath.empty())
        return wxString();
    wxFileName output(inputPath);
    output.SetExt(formatLabel);
    return output.GetFullPath();
}
