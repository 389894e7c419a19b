// The main window's layout: every control, the menus and the status bar, in
// the order the window shows them, with each event wired to a virtual handler
// that only lets the event pass on. MainFrame gives the handlers their
// behaviour.
#pragma once

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class MainFrameBase : public wxFrame {
  public:
    MainFrameBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("ZEF Copy"),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(640, 480),
                  long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    ~MainFrameBase() override;

  protected:
    wxStaticText* m_inputLabel;
    wxFilePickerCtrl* m_inputPicker;
    wxSplitterWindow* m_splitter;
    wxPanel* m_filesPanel;
    wxStaticText* m_filesLabel;
    wxListBox* m_filesList;
    wxPanel* m_streamsPanel;
    wxStaticText* m_streamsLabel;
    wxCheckListBox* m_streamsList;
    wxStaticText* m_outputLabel;
    wxFilePickerCtrl* m_outputPicker;
    wxButton* m_matchInputButton;
    wxStaticText* m_formatLabel;
    wxChoice* m_formatChoice;
    wxButton* m_startButton;
    wxButton* m_stopButton;
    wxGauge* m_progressGauge;
    wxGauge* m_fileGauge;
    wxTextCtrl* m_logText;
    wxStatusBar* m_statusBar;
    wxMenuBar* m_menubar;
    wxMenu* m_fileMenu;
    wxMenu* m_helpMenu;

    // The handlers, in their fixed order; each lets the event pass on.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnInputFileChanged(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnStreamToggled(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOutputFileChanged(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnMatchInput(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFormatChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStart(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStop(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenInputFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSettings(wxCommandEvent& event) { event.Skip(); }
    virtual void OnQuit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }

  private:
    // The sash goes to 200 pixels once more when the splitter first idles,
    // after the window has its real size.
    void OnSplitterFirstIdle(wxIdleEvent& event);

    int m_openInputItemId;
    int m_settingsItemId;
    int m_quitItemId;
    int m_aboutItemId;
};
