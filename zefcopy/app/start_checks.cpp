/*
 * Judges the checked streams against the chosen container; each check overwrites the message
 * before it, so the last failure wins.
 */
#include "start_checks.h"

#include <wx/intl.h>

// The match is case-sensitive and looks only at the start of the line.
bool DescribesAudio(const wxString& description) { return description.StartsWith("Audio"); }

wxString StartRefusal(const StartChoice& choice) {
    bool audioSelected = false;
    for (const wxString& description : choice.checkedDescriptions)
        audioSelected = audioSelected || DescribesAudio(description);
    const wxString format = choice.formatLabel.Lower();

    wxString refusal;
    if (audioSelected && format != "asf" && format != "avi")
        refusal = _("PCM audio data is not supported in that container format");
    if (format == "jpg") {
        // A stream index beyond the end of the checked list counts as unchecked and cannot refuse.
        for (size_t i = 0; i < choice.codecs.size(); ++i)
            if (i < choice.checked.size() && choice.checked[i] && choice.codecs[i] != "mjpeg")
                refusal = _("JPEG output only supported for files containing JPEG frames");
    }
    return refusal;
}
