// What the about box says: the program's version, the reader library's and
// the FFmpeg libraries', assembled afresh each time it is shown.
#pragma once

#include <wx/aboutdlg.h>
#include <wx/string.h>

// An FFmpeg version number (as avcodec_version() gives it) as
// "major.minor.micro" from its bits 16-23, 8-15 and 0-7; higher bits are
// ignored.
wxString FfmpegVersionText(unsigned int version);

// The reader library's own version text (zefReader_version), empty when it
// cannot report one.
wxString ReaderVersionText();

// "under the ..." names the licence the FFmpeg libraries in use report, so the
// notice stays true whichever build of them the program runs with.
wxString FfmpegLicenceText(const wxString& reportedLicence);

// The several lines of the box's version field, in their fixed order.
struct AboutVersions {
    wxString program;     // ProgramVersionText()
    wxString reader;      // ReaderVersionText()
    wxString licence;     // what avutil_license() reports
    unsigned int avcodec;
    unsigned int avformat;
    unsigned int avutil;
};
wxString AboutVersionText(const AboutVersions& versions);

// The versions of the libraries this process runs with.
AboutVersions CurrentVersions();

// Name "ZEF Copy", the version text, the description and the notice.
wxAboutDialogInfo BuildAboutInfo(const AboutVersions& versions);
