// The base of every window test: a fresh settings store before, and after
// the test every window closed (its worker ended first) and no assertion of
// wxWidgets' raised meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/string.h>

#include <vector>

#include "main_frame.h"

namespace gui_test {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file the program writes (~/.zefcopy), read back from disk.
    static wxString SettingsFilePath();
    // The value stored for a key of "/Convert" in that file, or "<absent>".
    static wxString StoredSetting(const wxString& key);
};

// The real main window, with its controls in reach of the test and every
// command it gives the worker recorded (and passed on unchanged).
class ProbedMainFrame : public MainFrame {
  public:
    ProbedMainFrame() : MainFrame(nullptr) {}

    using MainFrameBase::m_fileGauge;
    using MainFrameBase::m_filesLabel;
    using MainFrameBase::m_filesList;
    using MainFrameBase::m_filesPanel;
    using MainFrameBase::m_formatChoice;
    using MainFrameBase::m_formatLabel;
    using MainFrameBase::m_inputLabel;
    using MainFrameBase::m_inputPicker;
    using MainFrameBase::m_logText;
    using MainFrameBase::m_matchInputButton;
    using MainFrameBase::m_menubar;
    using MainFrameBase::m_outputLabel;
    using MainFrameBase::m_outputPicker;
    using MainFrameBase::m_progressGauge;
    using MainFrameBase::m_splitter;
    using MainFrameBase::m_startButton;
    using MainFrameBase::m_statusBar;
    using MainFrameBase::m_stopButton;
    using MainFrameBase::m_streamsLabel;
    using MainFrameBase::m_streamsList;
    using MainFrameBase::m_streamsPanel;

    std::vector<Command> sent;

    wxString Status() const { return GetStatusBar()->GetStatusText(0); }
    // Chooses a menu item by its labels, as the menu bar does.
    void ChooseMenu(const wxString& menu, const wxString& item);
    // The ids of the commands sent since `from`.
    std::vector<int> SentIds(size_t from = 0) const;

  protected:
    void SendCommand(const Command& command) override {
        sent.push_back(command);
        MainFrame::SendCommand(command);
    }
};

}  // namespace gui_test
