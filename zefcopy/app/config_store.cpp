/*
 * Gives access to the shared configuration object and keeps each write inside "/Convert" by means
 * of a scoped path change.
 */
#include "config_store.h"

wxConfigBase* ConfigStore() {
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        config = wxConfigBase::Create();
    return config;
}

ConvertGroup::ConvertGroup(wxConfigBase* config) : m_config(config), m_oldPath(config->GetPath()) {
    m_config->SetPath("/Convert");
}

ConvertGroup::~ConvertGroup() { m_config->SetPath(m_oldPath); }

void WriteConvertSetting(wxConfigBase* config, const wxString& key, bool value) {
    {
        ConvertGroup group(config);
        config->Write(key, value);
    }
    // The inner block has ended by now, so the caller's path is already back when the file is
    // written.
    config->Flush();
}

void WriteConvertSetting(wxConfigBase* config, const wxString& key, const wxString& value) {
    {
        ConvertGroup group(config);
        config->Write(key, value);
    }
    config->Flush();
}
