/*
 * Joins the main window to a worker thread. The user's handlers push Commands into m_queue, and
 * the worker answers with thread events that OnWorkerEvent turns into changes of lists, gauges,
 * buttons and log. LoadInput asks for a scan, whose results fill m_streamsList and m_streamCodecs;
 * OnStart later checks both before it asks for the conversion. m_inputScanned, m_outputChosen and
 * m_streamSelected are the three conditions of the start rule. The worker uses the queue, so it
 * must have ended before the queue is deleted.
 */
#include "main_frame.h"

#include <wx/aboutdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>

#include "about_box.h"
#include "app_icon.h"
#include "config_store.h"
#include "file_naming.h"
#include "log_line.h"
#include "options_frame.h"
#include "start_checks.h"
#include "stream_event.h"

using namespace CtrlEvent;

// wxID_ANY lets one handler receive the events of every id; its switch sorts them.
wxBEGIN_EVENT_TABLE(MainFrame, MainFrameBase)
    EVT_STREAM_COMMAND(wxID_ANY, MainFrame::OnWorkerEvent)
wxEND_EVENT_TABLE()

MainFrame::MainFrame(wxWindow* parent) : MainFrameBase(parent) {
    SetIcons(AppIcons());
    m_log = std::make_unique<LogView>(m_logText);
    m_queue = new CommandQueue(this);
    // Joinable, because StopWorker waits for the thread and then deletes it; a detached wxThread
    // would delete itself and could not be waited for.
    m_worker = new RemuxThread(this, m_queue, wxTHREAD_JOINABLE);
    m_worker->Create();
    m_worker->Run();
    m_inputScanned = false;
    m_outputChosen = false;
    m_streamSelected = false;
}

MainFrame::~MainFrame() {
    // A window destroyed without a close request still ends its worker
    // before the queue the worker uses goes away.
    StopWorker();
    delete m_queue;
}

void MainFrame::SendCommand(const Command& command) { m_queue->Push(command); }

// Reached from both OnClose and the destructor. The null pointer left by the first call turns the
// second into a no-op, so the thread is joined and deleted once.
void MainFrame::StopWorker() {
    if (!m_worker)
        return;
    SendCommand(Command(CMD_QUIT));
    m_worker->Wait();
    delete m_worker;
    m_worker = nullptr;
}

// --- the user's side ---------------------------------------------------------

void MainFrame::OnClose(wxCloseEvent&) {
    // A scan or conversion under way winds up first (a conversion still
    // writes its trailer); the window blocks until the worker has ended.
    StopWorker();
    Destroy();
}

void MainFrame::LoadInput(const wxString& path) {
    if (!path.empty() && wxFileName::FileExists(path)) {
        // For a picture the worker gets the pattern of its whole run: "pic0005.jpg" is opened as
        // "pic%04d.jpg". The existence check above has to use the picked path, since no file bears
        // the pattern's name.
        const wxString target = IsJpegPicture(path) ? NumberedPicturePattern(path) : path;
        SendCommand(Command(CMD_OPEN_FILE, target));
        SetStatusText(_("Scanning file for stream info"));
    }
    // Codecs of the previous input must not be matched against the new streams in OnStart;
    // OnStreamCodec fills the array again.
    m_streamCodecs.Clear();
    m_stopButton->Enable(true);
}

void MainFrame::OnInputFileChanged(wxFileDirPickerEvent& event) { LoadInput(event.GetPath()); }

void MainFrame::OnOpenInputFile(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Select a file"), wxEmptyString, wxEmptyString, _("*.*"), wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    LoadInput(path);
    m_inputPicker->SetPath(path);
    ShowFileName(m_inputPicker);
}

void MainFrame::ShowFileName(wxFilePickerCtrl* picker) {
    // A long path would show its first folders only; the file name at its
    // end is what tells one choice from another.
    if (wxTextCtrl* text = picker->GetTextCtrl())
        text->SetInsertionPointEnd();
}

void MainFrame::OnStreamToggled(wxCommandEvent& event) {
    // The tick stays only once the worker confirms it (EVT_STREAM_SELECTED).
    const int index = event.GetInt();
    // Guards IsChecked, which needs an existing row.
    if (index < 0 || static_cast<unsigned int>(index) >= m_streamsList->GetCount())
        return;
    const bool checked = m_streamsList->IsChecked(index);
    // The control has already flipped the tick when this event arrives, so a ticked row means
    // select. The row number serves as the stream index.
    SendCommand(Command(checked ? CMD_SELECT_STREAM : CMD_DESELECT_STREAM, wxString(), index));
}

void MainFrame::OnOutputFileChanged(wxFileDirPickerEvent& event) {
    const wxString path = event.GetPath();
    if (!path.empty()) {
        SendCommand(Command(CMD_SET_OUTPUT_FILE, path));
        m_outputChosen = true;
    }
    if (StartRuleHolds())
        m_startButton->Enable(true);
}

void MainFrame::OnMatchInput(wxCommandEvent&) {
    const wxString output = MatchInputOutputPath(m_inputPicker->GetPath(), m_formatChoice->GetStringSelection());
    // Without an input path there is nothing to derive, and an output chosen earlier stays in
    // force.
    if (!output.empty()) {
        SendCommand(Command(CMD_SET_OUTPUT_FILE, output));
        m_outputPicker->SetPath(output);
        ShowFileName(m_outputPicker);
        m_outputChosen = true;
    }
    ApplyStartRule();
}

void MainFrame::OnFormatChoice(wxCommandEvent& event) {
    wxString format = event.GetString();
    // FFmpeg knows the recorder's container by the libzef format's name.
    if (format == "ZEF")
        format = "libzef";
    SendCommand(Command(CMD_SET_OUTPUT_FORMAT, format));
}

void MainFrame::OnStart(wxCommandEvent&) {
    StartChoice choice;
    const unsigned int count = m_streamsList->GetCount();
    // `checked` has an entry for every row, while checkedDescriptions holds the ticked rows only,
    // so positions in the two do not correspond.
    choice.checked.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        choice.checked[i] = m_streamsList->IsChecked(i);
        if (choice.checked[i])
            choice.checkedDescriptions.push_back(m_streamsList->GetString(i));
    }
    choice.codecs = m_streamCodecs;
    choice.formatLabel = m_formatChoice->GetStringSelection();
    // An empty text means the start may go ahead; otherwise it is the message shown to the user.
    const wxString refusal = StartRefusal(choice);

    // Pushed ahead of CMD_START_REMUX, so the settings are in the queue before the conversion they
    // apply to. They are read afresh at each start, which picks up changes made since the last
    // one.
    SendSettings();
    if (refusal.empty()) {
        SendCommand(Command(CMD_START_REMUX));
        SetStatusText(_("Copying data to new file"));
        m_startButton->Enable(false);
        m_stopButton->Enable(true);
    } else {
        wxMessageDialog message(this, refusal, _("Error"), wxOK);
        message.ShowModal();
    }
}

void MainFrame::SendSettings() {
    wxConfigBase* config = ConfigStore();
    bool fpsOverride = false;
    bool startFromZero = true;
    wxString rate = "25.0";
    {
        ConvertGroup group(config);
        config->Read(ConfigKeys::FpsOverride, &fpsOverride, false);
        config->Read(ConfigKeys::StartAllStreamsFromZero, &startFromZero, true);
        // Read without a default leaves `rate` untouched when the key is absent, so an override
        // without a stored value sends "25.0".
        if (fpsOverride)
            config->Read(ConfigKeys::FpsOverrideValue, &rate);
    }
    // "0" is sent when the override is off, so that a rate sent for an earlier start does not
    // linger.
    SendCommand(Command(CMD_SET_FPS_OVERRIDE, fpsOverride ? rate : wxString("0")));
    SendCommand(Command(CMD_SET_START_FROM_ZERO, wxString(), startFromZero ? 1 : 0));
}

void MainFrame::OnStop(wxCommandEvent&) { SendCommand(Command(CMD_STOP)); }

void MainFrame::OnSettings(wxCommandEvent&) {
    OptionsFrame* options = new OptionsFrame(this);
    options->Show(true);
}

void MainFrame::OnQuit(wxCommandEvent&) { Close(false); }

void MainFrame::OnAbout(wxCommandEvent&) { ShowAbout(); }

void MainFrame::ShowAbout() { wxAboutBox(BuildAboutInfo(CurrentVersions()), this); }

bool MainFrame::StartRuleHolds() const { return m_inputScanned && m_outputChosen && m_streamSelected; }

// Works in both directions: the button is also disabled again when a condition is lost, for
// instance when the last tick goes.
void MainFrame::ApplyStartRule() { m_startButton->Enable(StartRuleHolds()); }

// --- the worker's side -------------------------------------------------------

void MainFrame::OnWorkerEvent(wxThreadEvent& event) {
    switch (event.GetId()) {
    case CMD_QUIT:
    case EVT_THREAD_STARTED:
        break;
    case EVT_FILE_OPENED:
        OnFileOpened(event.GetString());
        break;
    case EVT_STREAM_LIST:
        OnStreamList(EventList(event));
        break;
    case EVT_STREAM_CODEC:
        OnStreamCodec(event.GetInt(), event.GetString());
        break;
    case EVT_PROGRESS_RANGE:
        // A range below 1 is ignored and the gauge keeps its former one.
        if (event.GetInt() >= 1)
            m_progressGauge->SetRange(event.GetInt());
        break;
    case EVT_PROGRESS: {
        const int value = event.GetInt();
        // A value outside the gauge's range shows as 0: with a range of 100, 100 fills the bar and
        // 101 empties it.
        m_progressGauge->SetValue(value >= 0 && value <= m_progressGauge->GetRange() ? value : 0);
        break;
    }
    case EVT_FILE_INDEX:
        OnFileIndex(event.GetInt());
        break;
    case EVT_STREAM_SELECTED:
        OnStreamChecked(event.GetInt(), true);
        break;
    case EVT_STREAM_DESELECTED:
        OnStreamChecked(event.GetInt(), false);
        break;
    case EVT_REMUX_DONE:
        SetStatusText(_("Done"));
        m_startButton->Enable(true);
        m_stopButton->Enable(false);
        break;
    case EVT_ERROR:
        SetStatusText(_("Error"));
        m_startButton->Enable(true);
        m_stopButton->Enable(false);
        // The status line says only "Error"; the log says what failed.
        m_log->Add(event.GetString(), wxColour(255, 0, 0));
        break;
    case EVT_FILE_LIST:
        OnFileList(EventList(event));
        break;
    case EVT_LOG_ERROR:
        m_log->Add(event.GetString(), wxColour(255, 0, 0));
        break;
    case EVT_LOG_WARNING:
        m_log->Add(event.GetString(), wxColour(0, 0, 255));
        break;
    case EVT_LOG_INFO:
        m_log->Add(event.GetString(), wxColour(0, 0, 0));
        break;
    case EVT_LOG_DEBUG:
        m_log->Add(event.GetString(), wxColour("LIGHT GREY"));
        break;
    default:
        event.Skip();
        break;
    }
}

void MainFrame::OnFileOpened(const wxString& path) {
    const wxFileName file(path);
    // A name already listed belongs to the run on display, so the list stays; an unknown name
    // means another input and the old list goes. Names are compared without folder and extension,
    // as OnFileList stores them.
    if (m_filesList->FindString(file.GetName(), true) == wxNOT_FOUND)
        m_filesList->Clear();
    // Anything but a recording is one file.
    if (file.GetExt().CmpNoCase("zef") != 0)
        m_fileGauge->SetRange(1);
}

void MainFrame::OnStreamList(const wxArrayString& descriptions) {
    m_streamsList->Clear();
    // The new rows start without ticks, so the selection condition lapses until the worker
    // confirms a stream.
    m_streamSelected = false;
    if (!descriptions.empty())
        m_streamsList->Append(descriptions);
    m_inputScanned = true;
    SetStatusText(wxEmptyString);
    m_stopButton->Enable(false);
}

void MainFrame::OnStreamCodec(int index, const wxString& codec) {
    if (index < 0)
        return;
    // Pads with empty entries, so codecs may arrive in any order: index 2 on an empty array adds
    // three entries and fills the last. An empty entry therefore stands for a codec not reported
    // yet.
    while (m_streamCodecs.size() < static_cast<size_t>(index) + 1)
        m_streamCodecs.Add(wxEmptyString);
    m_streamCodecs[index] = codec;
}

void MainFrame::OnFileIndex(int index) {
    const int range = m_fileGauge->GetRange();
    // An index equal to the range is valid and fills the gauge; only a larger or negative one
    // shows 0.
    m_fileGauge->SetValue(index < 0 || index > range ? 0 : index);
    if (index >= range)
        m_progressGauge->SetValue(m_progressGauge->GetRange() - 1);
    // The Files list is for display only and cannot be scrolled by hand;
    // it follows the file being read, so a long run shows where the work is.
    const int files = static_cast<int>(m_filesList->GetCount());
    // The index can equal the number of files, so it is held to the last row: with 5 files, index
    // 5 shows row 4.
    if (index >= 0 && files > 0)
        m_filesList->EnsureVisible(std::min(index, files - 1));
}

void MainFrame::OnStreamChecked(int index, bool checked) {
    const bool listed = index >= 0 && static_cast<unsigned int>(index) < m_streamsList->GetCount();
    // Check raises no toggle event, so confirming a tick here does not send the worker another
    // command. It also has to precede the scan below, which would otherwise still count the row
    // just cleared.
    if (listed)
        m_streamsList->Check(index, checked);
    if (checked) {
        m_streamSelected = true;
    } else {
        m_streamSelected = false;
        // One stream fewer does not mean none, so the remaining ticks decide.
        for (unsigned int i = 0; i < m_streamsList->GetCount(); ++i)
            m_streamSelected = m_streamSelected || m_streamsList->IsChecked(i);
    }
    ApplyStartRule();
}

void MainFrame::OnFileList(const wxArrayString& paths) {
    if (paths.empty())
        return;
    const unsigned int count = paths.size();
    // The same count and the same first name are taken as the list already shown, which is then
    // left as it is, scroll position included. The empty case has returned above, so paths[0]
    // exists.
    if (m_filesList->GetCount() == count && m_filesList->GetString(0) == wxFileName(paths[0]).GetName())
        return;
    m_filesList->Clear();
    for (const wxString& path : paths)
        m_filesList->Append(wxFileName(path).GetName());
    // The gauge counts files, so its range follows the list: OnFileIndex treats an index equal to
    // this count as the end.
    m_fileGauge->SetRange(count);
}
