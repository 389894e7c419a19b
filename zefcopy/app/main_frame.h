// The main window's behaviour: it owns the conversion worker and its command
// queue, turns the user's choices into commands and the worker's events into
// list contents, progress, log lines and the status line.
#pragma once

#include <wx/arrstr.h>

#include <memory>

#include "command_queue.h"
#include "log_line.h"
#include "main_frame_base.h"
#include "remux_thread.h"

class MainFrame : public MainFrameBase {
  public:
    explicit MainFrame(wxWindow* parent);
    ~MainFrame() override;

    // Shows the about box (also reached by F1 anywhere in the program).
    virtual void ShowAbout();

  protected:
    void OnClose(wxCloseEvent& event) override;
    void OnInputFileChanged(wxFileDirPickerEvent& event) override;
    void OnStreamToggled(wxCommandEvent& event) override;
    void OnOutputFileChanged(wxFileDirPickerEvent& event) override;
    void OnMatchInput(wxCommandEvent& event) override;
    void OnFormatChoice(wxCommandEvent& event) override;
    void OnStart(wxCommandEvent& event) override;
    void OnStop(wxCommandEvent& event) override;
    void OnOpenInputFile(wxCommandEvent& event) override;
    void OnSettings(wxCommandEvent& event) override;
    void OnQuit(wxCommandEvent& event) override;
    void OnAbout(wxCommandEvent& event) override;

    // Every STREAM_COMMAND_EVENT of the worker, whatever its id.
    virtual void OnWorkerEvent(wxThreadEvent& event);

    // The one way commands reach the worker.
    virtual void SendCommand(const Command& command);

  private:
    void LoadInput(const wxString& path);
    // Scrolls a picker's field to the end of a path the window put there.
    void ShowFileName(wxFilePickerCtrl* picker);
    // Start is enabled exactly when an input was scanned, an output chosen
    // and a stream selected.
    void ApplyStartRule();
    bool StartRuleHolds() const;
    // The frame-rate override and the start-from-zero switch, read from the
    // store when Start is pressed.
    void SendSettings();
    void StopWorker();

    void OnFileOpened(const wxString& path);
    void OnStreamList(const wxArrayString& descriptions);
    void OnStreamCodec(int index, const wxString& codec);
    void OnFileIndex(int index);
    void OnStreamChecked(int index, bool checked);
    void OnFileList(const wxArrayString& paths);

    CommandQueue* m_queue;
    bool m_inputScanned;
    bool m_outputChosen;
    bool m_streamSelected;
    wxArrayString m_streamCodecs;  // codec short name per input stream index
    RemuxThread* m_worker;
    std::unique_ptr<LogView> m_log;

    wxDECLARE_EVENT_TABLE();
};
