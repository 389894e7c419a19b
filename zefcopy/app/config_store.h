// The program's few persistent settings: the wxWidgets default configuration
// store (no application or vendor name is set, so on Linux it is the file
// ~/.zefcopy, named after the executable), group "/Convert".
#pragma once

#include <wx/config.h>
#include <wx/string.h>

namespace ConfigKeys {
// Whether the worker is given a frame-rate override (boolean, default false).
inline const char* const FpsOverride = "FPSOverride";
// The override as text ("25.0" when absent and read as text, 25.0 as a number).
inline const char* const FpsOverrideValue = "FPSOverrideValue";
// Whether each stream starts from zero on its own (boolean, default true).
inline const char* const StartAllStreamsFromZero = "StartAllStreamsFromZero";
}  // namespace ConfigKeys

// The default configuration object, made on first use; never owned by the
// caller.
wxConfigBase* ConfigStore();

// Every read and write of a key happens inside the group "/Convert": this
// remembers the store's path, enters the group and puts the path back when it
// goes out of scope.
class ConvertGroup {
  public:
    explicit ConvertGroup(wxConfigBase* config);
    ~ConvertGroup();
    ConvertGroup(const ConvertGroup&) = delete;
    ConvertGroup& operator=(const ConvertGroup&) = delete;

  private:
    wxConfigBase* m_config;
    wxString m_oldPath;
};

// Writes go to the file at once rather than when the program ends, so a
// setting survives however the program is left.
void WriteConvertSetting(wxConfigBase* config, const wxString& key, bool value);
void WriteConvertSetting(wxConfigBase* config, const wxString& key, const wxString& value);
