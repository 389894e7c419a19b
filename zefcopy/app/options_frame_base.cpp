/*
 * Stacks three panels in one column, for the frame rate, the start-from-zero switch and the OK
 * button, each with a sizer of its own. The starting values are set before any event is bound, so
 * building the window calls no handler. The bindings name virtual methods and so reach a derived
 * class's overrides, and the destructor undoes them one by one.
 */
#include "options_frame_base.h"

#include <wx/sizer.h>

OptionsFrameBase::OptionsFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxBoxSizer* root = new wxBoxSizer(wxVERTICAL);

    m_ratePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* rateSizer = new wxBoxSizer(wxHORIZONTAL);
    m_overrideCheck = new wxCheckBox(m_ratePanel, wxID_ANY, _("Override Frame rate"), wxDefaultPosition,
                                     wxDefaultSize, 0);
    // Only a starting state: OptionsFrame's constructor replaces it with the stored value, as it
    // does for the rate and the switch.
    m_overrideCheck->SetValue(false);
    rateSizer->Add(m_overrideCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Without the read-only style the field also accepts typed text. Typing sends text events,
    // while the combo box event bound below comes from picking a list entry.
    m_rateCombo = new wxComboBox(m_ratePanel, wxID_ANY, _("25"), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    for (const char* rate : {"1", "2", "3", "6", "12.5", "25", "29.97"})
        m_rateCombo->Append(_(rate));
    rateSizer->Add(m_rateCombo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_ratePanel->SetSizer(rateSizer);
    m_ratePanel->Layout();
    rateSizer->Fit(m_ratePanel);
    root->Add(m_ratePanel, 0, wxEXPAND | wxALL, 5);

    // The switch sits alone in a vertical column, where vertical centring
    // can do nothing (wxWidgets asserts on the flag there), so it carries
    // only its border.
    m_zeroPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* zeroSizer = new wxBoxSizer(wxVERTICAL);
    m_startFromZeroCheck = new wxCheckBox(m_zeroPanel, wxID_ANY, _("Start all streams from Zero"), wxDefaultPosition,
                                          wxDefaultSize, 0);
    m_startFromZeroCheck->SetValue(true);
    zeroSizer->Add(m_startFromZeroCheck, 0, wxALL, 5);
    m_zeroPanel->SetSizer(zeroSizer);
    m_zeroPanel->Layout();
    zeroSizer->Fit(m_zeroPanel);
    root->Add(m_zeroPanel, 0, wxEXPAND | wxALL, 5);

    m_buttonPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* buttonSizer = new wxBoxSizer(wxVERTICAL);
    m_okButton = new wxButton(m_buttonPanel, wxID_ANY, _("OK"), wxDefaultPosition, wxDefaultSize, 0);
    buttonSizer->Add(m_okButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_buttonPanel->SetSizer(buttonSizer);
    m_buttonPanel->Layout();
    buttonSizer->Fit(m_buttonPanel);
    root->Add(m_buttonPanel, 0, wxEXPAND | wxALL, 5);

    // This lays the panels out in the size passed to the constructor; OptionsFrame calls Fit
    // afterwards to bring the window to the size its contents need.
    SetSizer(root);
    Layout();
    Centre(wxBOTH);

    m_overrideCheck->Bind(wxEVT_CHECKBOX, &OptionsFrameBase::OnOverrideToggled, this);
    m_rateCombo->Bind(wxEVT_COMBOBOX, &OptionsFrameBase::OnRateChosen, this);
    m_startFromZeroCheck->Bind(wxEVT_CHECKBOX, &OptionsFrameBase::OnStartFromZeroToggled, this);
    m_okButton->Bind(wxEVT_BUTTON, &OptionsFrameBase::OnOk, this);
}

// Runs after the derived part is gone but before wxWidgets destroys the controls, so the pointers
// are still valid and no later event can call a handler. Each line has to match its Bind exactly.
OptionsFrameBase::~OptionsFrameBase() {
    m_overrideCheck->Unbind(wxEVT_CHECKBOX, &OptionsFrameBase::OnOverrideToggled, this);
    m_rateCombo->Unbind(wxEVT_COMBOBOX, &OptionsFrameBase::OnRateChosen, this);
    m_startFromZeroCheck->Unbind(wxEVT_CHECKBOX, &OptionsFrameBase::OnStartFromZeroToggled, this);
    m_okButton->Unbind(wxEVT_BUTTON, &OptionsFrameBase::OnOk, this);
}
