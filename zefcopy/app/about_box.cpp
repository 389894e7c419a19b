/*
 * Gathers version numbers and licence text from the linked libraries into an AboutVersions, turns
 * that into one block of text, and puts the block into the dialog's version field. Collecting is
 * separate from formatting, so AboutVersionText depends on nothing but the values it is given.
 */
#include "about_box.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "program_version.h"
#include "zefreader.h"

wxString FfmpegVersionText(unsigned int version) {
    // 0x3D1364, for example, gives "61.19.100".
    return wxString::Format("%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
}

wxString ReaderVersionText() {
    char buffer[512] = {0};
    if (zefReader_version(buffer, sizeof buffer) == 0)
        return wxString();
    // Ends the text inside the buffer even if the library filled it to the last byte.
    buffer[sizeof buffer - 1] = '\0';
    return wxString(buffer, wxConvLibc);
}

wxString FfmpegLicenceText(const wxString& reportedLicence) {
    // A prefix test, so "LGPL version 2.1 or later" is shortened too; other licences are quoted in
    // full.
    if (reportedLicence.StartsWith("LGPL version 2.1"))
        return "under the LGPLv2.1";
    return "under the " + reportedLicence;
}

wxString AboutVersionText(const AboutVersions& versions) {
    wxString text = versions.program;
    text += "\n\nZefReader library (libzefreader.so), Copyright (C) the ZefReader developers";
    text += "\nversion: " + versions.reader;
    text += "\n\nThis software uses libraries from the FFmpeg project ";
    text += FfmpegLicenceText(versions.licence);
    // Named as this platform names the library files.
    text += "\nlibavcodec version: " + FfmpegVersionText(versions.avcodec);
    text += "\nlibavformat version: " + FfmpegVersionText(versions.avformat);
    text += "\nlibavutil version: " + FfmpegVersionText(versions.avutil);
    return text;
}

AboutVersions CurrentVersions() {
    AboutVersions versions;
    versions.program = ProgramVersionText();
    versions.reader = ReaderVersionText();
    // These calls ask the loaded libraries themselves, whereas the header macros would give the
    // versions compiled against.
    versions.licence = wxString::FromUTF8(avutil_license());
    versions.avcodec = avcodec_version();
    versions.avformat = avformat_version();
    versions.avutil = avutil_version();
    return versions;
}

wxAboutDialogInfo BuildAboutInfo(const AboutVersions& versions) {
    wxAboutDialogInfo info;
    info.SetName("ZEF Copy");
    info.SetVersion(AboutVersionText(versions));
    info.SetDescription("\nConverter for ZEF files");
    info.SetCopyright("\nCopyright (C) the ZefCopy developers");
    return info;
}
