// Loading an input: a recording or a numbered series of JPEG pictures, by
// the input picker or File, Open Input File; paths that name no file.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/uiaction.h>

#include <memory>

#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/media.h"
#include "support/scanned_window.h"

using namespace CtrlEvent;

namespace gui_test {
namespace {

class InputTest : public GuiTest {};

// Twelve pictures named as a camera's export names them, made by ffmpeg.
std::string MakePictures(const std::string& folder, const std::string& pattern) {
    const std::string dir = ScratchDir() + "/" + folder;
    int status = 0;
    RunCommand("mkdir -p " + Quote(dir) + " && ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10 -frames:v 12 " +
                   Quote(dir + "/" + pattern),
               &status);
    EXPECT_EQ(status, 0) << "ffmpeg made no pictures";
    return dir;
}

TEST_F(InputTest, APictureStandsForItsNumberedSeries) {
    struct Case {
        const char* folder;
        const char* made;    // ffmpeg's pattern for the twelve pictures
        const char* picked;  // the picture a person picks
        const char* sent;    // the pattern the worker is asked to open
    } cases[] = {
        {"plain", "pic%d.jpg", "pic5.jpg", "pic%d.jpg"},
        {"padded", "cam2_%04d.jpg", "cam2_0005.jpg", "cam2_%04d.jpg"},
    };
    ProbedMainFrame* frame = OpenMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        const std::string dir = MakePictures(c.folder, c.made);
        const size_t before = frame->sent.size();
        frame->m_inputPicker->GetTextCtrl()->SetValue(wxString::FromUTF8(dir + "/" + c.picked));
        EXPECT_EQ(frame->Status(), "Scanning file for stream info");
        EXPECT_TRUE(frame->m_stopButton->IsEnabled());
        ASSERT_TRUE(RunUntil([&] { return frame->Status().empty(); }, 30));
        EXPECT_EQ(frame->sent[before].id, CMD_OPEN_FILE);
        EXPECT_EQ(frame->sent[before].text, wxString::FromUTF8(dir + "/" + c.sent));
        ASSERT_EQ(frame->m_streamsList->GetCount(), 1u);
        EXPECT_TRUE(frame->m_streamsList->GetString(0).StartsWith("Video: mjpeg")) << frame->m_streamsList->GetString(0);
        // A series of pictures is one input file.
        EXPECT_EQ(frame->m_fileGauge->GetRange(), 1);

        ASSERT_TRUE(ToggleStream(frame, 0));
        Press(frame->m_matchInputButton);
        ASSERT_TRUE(RunUntil([&] { return frame->m_startButton->IsEnabled(); }, 5));
        Press(frame->m_startButton);
        ASSERT_TRUE(WaitForStatus(frame, "Done"));
        const std::vector<Fields> streams = ProbeStreams(frame->m_outputPicker->GetPath().ToStdString());
        ASSERT_EQ(streams.size(), 1u) << frame->m_outputPicker->GetPath();
        EXPECT_EQ(streams[0].at("nb_read_packets"), "12");
    }
}

TEST_F(InputTest, APathThatNamesNoFileAsksForNothing) {
    ProbedMainFrame* frame = OpenMainWindow();
    EXPECT_FALSE(frame->m_stopButton->IsEnabled());
    for (const std::string& path : {ScratchDir() + "/missing.zef", ScratchDir(), std::string()}) {
        frame->m_inputPicker->GetTextCtrl()->SetValue("x");
        frame->m_stopButton->Disable();
        frame->m_inputPicker->GetTextCtrl()->SetValue(wxString::FromUTF8(path));
        RunFor(0.1);
        for (const Command& command : frame->sent)
            EXPECT_NE(command.id, CMD_OPEN_FILE) << path;
        // The Stop button comes on all the same.
        EXPECT_TRUE(frame->m_stopButton->IsEnabled()) << path;
        EXPECT_EQ(frame->Status(), "");
    }
}

TEST_F(InputTest, OpenInputFileLoadsThePickedFileAndShowsItInThePicker) {
    const Recording& recording = SmallRecording();
    ASSERT_FALSE(recording.first.empty());
    ProbedMainFrame* frame = OpenMainWindow();
    std::vector<wxString> offered;
    std::unique_ptr<DialogWatcher> dialogs;
    // In the file dialog, a person types the recording's path and presses
    // Return.
    dialogs = std::make_unique<DialogWatcher>([&](wxDialog* dialog) {
        wxFileDialog* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return static_cast<int>(wxID_CANCEL);
        offered.push_back(files->GetMessage());
        offered.push_back(files->GetWildcard());
        files->CallAfter([files, &recording] {
            // The dialog is GTK's own window, not one wxWidgets places.
            RunUntil([] { return !ForeignTopLevelWindows().empty(); }, 5);
            RunFor(0.3);
            const std::vector<wxRect> shown = ForeignTopLevelWindows();
            if (shown.empty())
                return;
            SaveScreenshot(shown[0], "open_input_file_dialog");
            MoveMouseTo(shown[0].GetPosition() + wxPoint(shown[0].width / 2, shown[0].height / 2));
            TypeText(wxString::FromUTF8(recording.first));
            RunFor(0.2);
            // Return ends the dialog's own event loop: no loop of the test's
            // may run inside it then, so the key is the last thing done here.
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        return static_cast<int>(wxID_NONE);
    });
    const size_t before = frame->sent.size();
    frame->ChooseMenu("&File", "&Open Input File");
    ASSERT_EQ(dialogs->seen().size(), 1u);
    EXPECT_EQ(dialogs->seen()[0].kind, "wxFileDialog");
    EXPECT_EQ(offered, (std::vector<wxString>{"Select a file", "*.*"}));
    ASSERT_TRUE(RunUntil([&] { return frame->m_streamsList->GetCount() == 3; }, 30));
    EXPECT_EQ(frame->sent[before].id, CMD_OPEN_FILE);
    EXPECT_EQ(frame->sent[before].text, wxString::FromUTF8(recording.first));
    EXPECT_EQ(frame->m_inputPicker->GetPath(), wxString::FromUTF8(recording.first));
    // Putting the path into the picker asked for no second scan.
    size_t opens = 0;
    for (size_t i = before; i < frame->sent.size(); ++i)
        opens += frame->sent[i].id == CMD_OPEN_FILE;
    EXPECT_EQ(opens, 1u);

    // Cancelled, the dialog changes nothing.
    dialogs.reset();
    DialogWatcher cancel([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    const size_t count = frame->sent.size();
    frame->ChooseMenu("&File", "&Open Input File");
    RunFor(0.1);
    EXPECT_EQ(frame->sent.size(), count);
}

}  // namespace
}  // namespace gui_test
