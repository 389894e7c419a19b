/*
 * Derives paths purely from their text: a picture's name becomes a numbered pattern, and an input
 * path becomes an output path. The files themselves are not looked at.
 */
#include "file_naming.h"

#include <wx/filename.h>

wxString NumberedPicturePattern(const wxString& path) {
    wxString directory, name, extension;
    bool hasExtension = false;
    wxString volume;
    wxFileName::SplitPath(path, &volume, &directory, &name, &extension, &hasExtension);
    const size_t last = name.find_last_of("0123456789");
    if (last == wxString::npos)
        return path;
    // For "cam2_0005", last is 8 and before is 4, so the number starts at 5 and has 4 digits:
    // "%04d". A name made of digits alone has no `before` and starts at 0.
    const size_t before = name.find_last_not_of("0123456789", last);
    const size_t first = before == wxString::npos ? 0 : before + 1;
    const size_t digits = last - first + 1;
    // A number with leading zeros keeps its width: "%d" would look for
    // "pic5.jpg" where the pictures are named "pic0005.jpg".
    const wxString number = digits > 1 && name[first] == '0' ? wxString::Format("%%0%dd", static_cast<int>(digits)) : wxString("%d");
    // Only this run is replaced; earlier digits, such as the camera's, stay literal.
    name.replace(first, digits, number);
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
