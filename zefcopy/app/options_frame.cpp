/*
 * Moves three settings between the store and their controls: the constructor reads them inside a
 * ConvertGroup, and each handler writes one with WriteConvertSetting. The override tick also
 * decides whether the rate field is enabled. As changes are already stored, OK has nothing to save
 * and only closes the window.
 */
#include "options_frame.h"

#include "app_icon.h"
#include "config_store.h"

OptionsFrame::OptionsFrame(wxWindow* parent) : OptionsFrameBase(parent) {
    SetIcons(AppIcons());
    m_config = ConfigStore();
    bool fpsOverride = false;
    double rate = 25.0;
    bool startFromZero = true;
    {
        ConvertGroup group(m_config);
        // A key missing from the store gives the default passed here: no override, a rate of 25,
        // and streams starting from zero.
        m_config->Read(ConfigKeys::FpsOverride, &fpsOverride, false);
        m_config->Read(ConfigKeys::FpsOverrideValue, &rate, 25.0);
        m_config->Read(ConfigKeys::StartAllStreamsFromZero, &startFromZero, true);
    }
    m_overrideCheck->SetValue(fpsOverride);
    // Two decimals in the C form, the form of the list's entries, whatever
    // the desktop's number format.
    m_rateCombo->SetValue(wxString::FromCDouble(rate, 2));
    m_startFromZeroCheck->SetValue(startFromZero);
    m_rateCombo->Enable(fpsOverride);
    Fit();
}

void OptionsFrame::OnOverrideToggled(wxCommandEvent&) {
    const bool on = m_overrideCheck->IsChecked();
    WriteConvertSetting(m_config, ConfigKeys::FpsOverride, on);
    m_rateCombo->Enable(on);
}

void OptionsFrame::OnRateChosen(wxCommandEvent& event) {
    const int picked = event.GetSelection();
    // Without a list position there is no entry to store, so the previous rate stays.
    if (picked == wxNOT_FOUND)
        return;
    WriteConvertSetting(m_config, ConfigKeys::FpsOverrideValue, m_rateCombo->GetString(picked));
}

void OptionsFrame::OnStartFromZeroToggled(wxCommandEvent&) {
    WriteConvertSetting(m_config, ConfigKeys::StartAllStreamsFromZero, m_startFromZeroCheck->IsChecked());
}

void OptionsFrame::OnOk(wxCommandEvent&) { Close(false); }
