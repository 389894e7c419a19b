/*
 * Builds the main window once, in the constructor: rows of controls go into nested sizers, top to
 * bottom, then come the status bar and the menus, and last the events are bound. The bindings name
 * this class's virtual handlers, so an event reaches the override of a derived class without that
 * class binding anything itself. Controls, sizers and menus pass to wxWidgets parents that delete
 * them, which is why nothing is deleted here. The destructor takes the bindings back while the
 * controls still exist.
 */
#include "main_frame_base.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

// Each choice is a description and its patterns, divided by bars, with semicolons between the
// patterns of one choice. Both letter cases are listed because file names are matched by case on
// Linux. A translation has to keep the same bars, or descriptions and patterns fall out of step.
const char* const kInputWildcard =
    "Zef files (*.zef;*.ZEF)|*.zef;*.ZEF|JPEG files (*.jpg;*.JPG)|*.jpg;*.JPG|All Files (*.*)|*.*";

}  // namespace

// A control has to exist before it is added to a sizer, and everything has to exist before the
// bindings at the end.
MainFrameBase::MainFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // Default sizes mean no minimum and no maximum, so the user may resize the window freely.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    wxBoxSizer* root = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* inputRow = new wxBoxSizer(wxHORIZONTAL);
    m_inputLabel = new wxStaticText(this, wxID_ANY, _("Input File"), wxDefaultPosition, wxDefaultSize, 0);
    m_inputLabel->Wrap(-1);
    inputRow->Add(m_inputLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The text field lets a path be typed or pasted as well as browsed for; the must-exist flag
    // governs what the browse dialog accepts.
    m_inputPicker = new wxFilePickerCtrl(this, wxID_ANY, wxEmptyString, _("Select a file"), _(kInputWildcard),
                                         wxDefaultPosition, wxDefaultSize,
                                         wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    inputRow->Add(m_inputPicker, 1, wxEXPAND | wxALL, 5);
    root->Add(inputRow, 0, wxEXPAND, 5);

    wxBoxSizer* listsRow = new wxBoxSizer(wxHORIZONTAL);
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
    // A gravity of 0.5 shares a change of width equally: when the window grows by 100 pixels, each
    // pane gains 50.
    m_splitter->SetSashGravity(0.5);
    m_splitter->Bind(wxEVT_IDLE, &MainFrameBase::OnSplitterFirstIdle, this);

    // Both panes are children of the splitter and not of the frame, because a splitter can only
    // divide its own child windows.
    m_filesPanel = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* filesSizer = new wxBoxSizer(wxVERTICAL);
    m_filesLabel = new wxStaticText(m_filesPanel, wxID_ANY, _("Files"), wxDefaultPosition, wxDefaultSize, 0);
    m_filesLabel->Wrap(-1);
    filesSizer->Add(m_filesLabel, 0, wxALL, 5);
    m_filesList = new wxListBox(m_filesPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    // Disabled, so no row can be picked by mouse or keyboard; nothing in this class enables it.
    m_filesList->Enable(false);
    filesSizer->Add(m_filesList, 1, wxEXPAND | wxALL, 5);
    // SetSizer hands the sizer to the panel, which deletes it later.
    m_filesPanel->SetSizer(filesSizer);
    m_filesPanel->Layout();
    filesSizer->Fit(m_filesPanel);

    m_streamsPanel = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* streamsSizer = new wxBoxSizer(wxVERTICAL);
    m_streamsLabel = new wxStaticText(m_streamsPanel, wxID_ANY, _("Streams"), wxDefaultPosition, wxDefaultSize, 0);
    m_streamsLabel->Wrap(-1);
    streamsSizer->Add(m_streamsLabel, 0, wxALL, 5);
    // Highlighting a row and ticking its box are separate states; the event bound below reports
    // only a tick that the user changes.
    m_streamsList = new wxCheckListBox(m_streamsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                       wxLB_MULTIPLE | wxLB_NEEDED_SB);
    // The worker lines its descriptions up in columns.
    m_streamsList->SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL,
                                  wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    streamsSizer->Add(m_streamsList, 1, wxEXPAND | wxALL, 5);
    m_streamsPanel->SetSizer(streamsSizer);
    m_streamsPanel->Layout();
    streamsSizer->Fit(m_streamsPanel);

    // The first panel goes to the left and the second to the right, with the sash 200 pixels from
    // the left edge.
    m_splitter->SplitVertically(m_filesPanel, m_streamsPanel, 200);
    listsRow->Add(m_splitter, 1, wxEXPAND, 5);
    // This row has proportion 2 and the log has 1, and the other rows keep their own height. With
    // 300 pixels left after those rows, the lists get 200 and the log 100, as far as minimum sizes
    // allow.
    root->Add(listsRow, 2, wxEXPAND, 5);

    wxBoxSizer* outputRow = new wxBoxSizer(wxHORIZONTAL);
    m_outputLabel = new wxStaticText(this, wxID_ANY, _("Output File"), wxDefaultPosition, wxDefaultSize, 0);
    m_outputLabel->Wrap(-1);
    outputRow->Add(m_outputLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The overwrite question is asked by the browse dialog, when an existing file is picked there.
    m_outputPicker = new wxFilePickerCtrl(this, wxID_ANY, wxEmptyString, _("Select a file"), _("*.*"),
                                          wxDefaultPosition, wxDefaultSize,
                                          wxFLP_USE_TEXTCTRL | wxFLP_SAVE | wxFLP_OVERWRITE_PROMPT);
    outputRow->Add(m_outputPicker, 1, wxEXPAND | wxALL, 5);
    m_matchInputButton = new wxButton(this, wxID_ANY, _("Match Input"), wxDefaultPosition, wxDefaultSize, 0);
    outputRow->Add(m_matchInputButton, 0, wxALL, 5);
    root->Add(outputRow, 0, wxEXPAND, 5);

    wxBoxSizer* formatRow = new wxBoxSizer(wxHORIZONTAL);
    m_formatLabel =
        new wxStaticText(this, wxID_ANY, _("Output Format"), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_formatLabel->Wrap(-1);
    formatRow->Add(m_formatLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The order matters to the selection set below, which goes by position. StartRefusal compares
    // the lower-cased label with asf, avi and jpg, so a changed label has to be matched there.
    const wxString formats[] = {_("ASF"), _("AVI"), _("JPG"), _("MP4"), _("ZEF")};
    m_formatChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(formats), formats, 0);
    // Counting from 0, entry 1 is AVI. Setting the selection from code sends no choice event, so
    // OnFormatChoice does not run for this default.
    m_formatChoice->SetSelection(1);
    formatRow->Add(m_formatChoice, 0, wxALL, 5);
    formatRow->Add(0, 0, 1, wxEXPAND, 5);
    formatRow->Add(0, 0, 1, wxEXPAND, 5);
    // The stretch spacers put the two buttons at the right; a horizontal
    // alignment flag can do nothing in a horizontal row (wxWidgets asserts on
    // one), so the buttons carry only their border.
    m_startButton = new wxButton(this, wxID_ANY, _("Start"), wxDefaultPosition, wxDefaultSize, 0);
    // Start and Stop both begin disabled: a new window has neither a chosen input nor a running
    // conversion.
    m_startButton->Enable(false);
    formatRow->Add(m_startButton, 0, wxALL, 5);
    m_stopButton = new wxButton(this, wxID_ANY, _("Stop"), wxDefaultPosition, wxDefaultSize, 0);
    m_stopButton->Enable(false);
    formatRow->Add(m_stopButton, 0, wxALL, 5);
    root->Add(formatRow, 0, wxEXPAND, 5);

    // With a range of 100 both gauges count in whole percent, and a value above 100 is out of
    // range.
    m_progressGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progressGauge->SetValue(0);
    root->Add(m_progressGauge, 0, wxEXPAND | wxALL, 5);
    m_fileGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_fileGauge->SetValue(0);
    root->Add(m_fileGauge, 0, wxEXPAND | wxALL, 5);

    // Read-only stops the user's typing but not text appended by the program. The rich style lets
    // single stretches of text have their own colour on Windows.
    m_logText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH);
    root->Add(m_logText, 1, wxEXPAND | wxALL, 5);

    SetSizer(root);
    Layout();
    m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY);

    // Items pass to their menu, menus to the bar and the bar to the frame, so one owner deletes
    // them all.
    m_menubar = new wxMenuBar(0);
    m_fileMenu = new wxMenu();
    wxMenuItem* openInputItem = new wxMenuItem(m_fileMenu, wxID_ANY, _("&Open Input File"), wxEmptyString, wxITEM_NORMAL);
    m_fileMenu->Append(openInputItem);
    wxMenuItem* settingsItem = new wxMenuItem(m_fileMenu, wxID_ANY, _("Settings"), wxEmptyString, wxITEM_NORMAL);
    m_fileMenu->Append(settingsItem);
    wxMenuItem* quitItem = new wxMenuItem(m_fileMenu, wxID_ANY, _("&Quit"), wxEmptyString, wxITEM_NORMAL);
    m_fileMenu->Append(quitItem);
    m_menubar->Append(m_fileMenu, _("&File"));
    m_helpMenu = new wxMenu();
    wxMenuItem* aboutItem = new wxMenuItem(m_helpMenu, wxID_ANY, _("&About"), wxEmptyString, wxITEM_NORMAL);
    m_helpMenu->Append(aboutItem);
    m_menubar->Append(m_helpMenu, _("&Help"));
    SetMenuBar(m_menubar);

    Centre(wxBOTH);

    // The items were made with wxID_ANY, so wxWidgets picked their ids. They are kept because the
    // destructor needs the same numbers to undo the bindings.
    m_openInputItemId = openInputItem->GetId();
    m_settingsItemId = settingsItem->GetId();
    m_quitItemId = quitItem->GetId();
    m_aboutItemId = aboutItem->GetId();

    // Bound last, so no handler can run while a control it might use is still missing.
    Bind(wxEVT_CLOSE_WINDOW, &MainFrameBase::OnClose, this);
    m_inputPicker->Bind(wxEVT_FILEPICKER_CHANGED, &MainFrameBase::OnInputFileChanged, this);
    m_streamsList->Bind(wxEVT_CHECKLISTBOX, &MainFrameBase::OnStreamToggled, this);
    m_outputPicker->Bind(wxEVT_FILEPICKER_CHANGED, &MainFrameBase::OnOutputFileChanged, this);
    m_matchInputButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnMatchInput, this);
    m_formatChoice->Bind(wxEVT_CHOICE, &MainFrameBase::OnFormatChoice, this);
    m_startButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnStart, this);
    m_stopButton->Bind(wxEVT_BUTTON, &MainFrameBase::OnStop, this);
    // Menu events of all four items arrive at the frame with the same event type; the id is what
    // sends each to its own handler.
    Bind(wxEVT_MENU, &MainFrameBase::OnOpenInputFile, this, m_openInputItemId);
    Bind(wxEVT_MENU, &MainFrameBase::OnSettings, this, m_settingsItemId);
    Bind(wxEVT_MENU, &MainFrameBase::OnQuit, this, m_quitItemId);
    Bind(wxEVT_MENU, &MainFrameBase::OnAbout, this, m_aboutItemId);
}

// The derived part is already gone when this runs, so an event arriving later must not find a
// handler here. The child controls are still alive, as wxWidgets destroys them in the base
// destructors that follow. Each Unbind has to repeat the event type, method, object and id of its
// Bind, since one that differs removes nothing. A binding added to the constructor needs its
// partner here.
MainFrameBase::~MainFrameBase() {
    Unbind(wxEVT_CLOSE_WINDOW, &MainFrameBase::OnClose, this);
    m_inputPicker->Unbind(wxEVT_FILEPICKER_CHANGED, &MainFrameBase::OnInputFileChanged, this);
    m_streamsList->Unbind(wxEVT_CHECKLISTBOX, &MainFrameBase::OnStreamToggled, this);
    m_outputPicker->Unbind(wxEVT_FILEPICKER_CHANGED, &MainFrameBase::OnOutputFileChanged, this);
    m_matchInputButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnMatchInput, this);
    m_formatChoice->Unbind(wxEVT_CHOICE, &MainFrameBase::OnFormatChoice, this);
    m_startButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnStart, this);
    m_stopButton->Unbind(wxEVT_BUTTON, &MainFrameBase::OnStop, this);
    Unbind(wxEVT_MENU, &MainFrameBase::OnOpenInputFile, this, m_openInputItemId);
    Unbind(wxEVT_MENU, &MainFrameBase::OnSettings, this, m_settingsItemId);
    Unbind(wxEVT_MENU, &MainFrameBase::OnQuit, this, m_quitItemId);
    Unbind(wxEVT_MENU, &MainFrameBase::OnAbout, this, m_aboutItemId);
}

void MainFrameBase::OnSplitterFirstIdle(wxIdleEvent& event) {
    m_splitter->SetSashPosition(200);
    // Idle events keep coming, so without this the sash would jump back to 200 after every drag by
    // the user.
    m_splitter->Unbind(wxEVT_IDLE, &MainFrameBase::OnSplitterFirstIdle, this);
    // Skipping lets other idle handlers see the event too.
    event.Skip();
}
