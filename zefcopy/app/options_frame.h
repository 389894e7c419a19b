// The settings window's behaviour: it shows the stored settings when it opens
// and writes each change to the store the moment it is made. Nothing is
// applied to a conversion already running; the main window reads the store
// at the next Start.
#pragma once

#include <wx/config.h>

#include "options_frame_base.h"

class OptionsFrame : public OptionsFrameBase {
  public:
    explicit OptionsFrame(wxWindow* parent);

  protected:
    void OnOverrideToggled(wxCommandEvent& event) override;
    // Only an entry picked from the list is stored; text typed into the
    // field never is.
    void OnRateChosen(wxCommandEvent& event) override;
    void OnStartFromZeroToggled(wxCommandEvent& event) override;
    void OnOk(wxCommandEvent& event) override;

  private:
    wxConfigBase* m_config;  // the default store; not owned
};
