// The settings window's layout: the frame-rate override, the start-from-zero
// switch and OK, each wired to a virtual handler that only lets the event
// pass on. OptionsFrame gives the handlers their behaviour.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>

class OptionsFrameBase : public wxFrame {
  public:
    OptionsFrameBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 200),
                     long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~OptionsFrameBase() override;

  protected:
    wxPanel* m_ratePanel;
    wxCheckBox* m_overrideCheck;
    wxComboBox* m_rateCombo;
    wxPanel* m_zeroPanel;
    wxCheckBox* m_startFromZeroCheck;
    wxPanel* m_buttonPanel;
    wxButton* m_okButton;

    // The handlers, in their fixed order; each lets the event pass on.
    virtual void OnOverrideToggled(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRateChosen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartFromZeroToggled(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOk(wxCommandEvent& event) { event.Skip(); }
};
