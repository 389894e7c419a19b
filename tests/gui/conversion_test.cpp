// A conversion from start to end as a person makes one: a recording loaded
// through the input picker, streams ticked with the mouse, Match Input, the
// format chosen with the keyboard, Start, "Done"; the output judged by
// ffprobe.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>

#include <wx/uiaction.h>

#include <functional>
#include <memory>

#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/media.h"
#include "support/scanned_window.h"
#include "stream_event.h"

using namespace CtrlEvent;

namespace gui_test {
namespace {

class ConversionTest : public GuiTest {};

TEST_F(ConversionTest, ConvertsTheTickedStreamsOfARecordingIntoAnMp4File) {
    const Recording& recording = SmallRecording();
    ASSERT_FALSE(recording.first.empty()) << "zeftool synth made no recording";
    ProbedMainFrame* frame = OpenMainWindow();

    // Typed as a path relative to the working folder (which the window
    // passes on as it is), so the screenshots show no folder of the test's.
    const wxString typed = "cams/" + wxFileName(wxString::FromUTF8(recording.first)).GetFullName();
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(ScratchDir())));
    ASSERT_TRUE(LoadInput(frame, typed.ToStdString(), /*type=*/true));
    // The Files list names the run's files, the Streams list has one line
    // per stream, in the worker's words.
    EXPECT_EQ(frame->m_filesList->GetStrings(), Strings(recording.names));
    ASSERT_EQ(frame->m_streamsList->GetCount(), 3u);
    EXPECT_TRUE(frame->m_streamsList->GetString(0).StartsWith("Gate:"));
    EXPECT_TRUE(frame->m_streamsList->GetString(0).Contains("Video: mjpeg"));
    EXPECT_TRUE(frame->m_streamsList->GetString(1).StartsWith("Yard:"));
    EXPECT_TRUE(frame->m_streamsList->GetString(2).StartsWith("Audio 1:"));
    EXPECT_TRUE(frame->m_streamsList->GetString(2).Contains("adpcm_ima_wav"));
    EXPECT_FALSE(frame->m_stopButton->IsEnabled());
    EXPECT_FALSE(frame->m_startButton->IsEnabled());
    SaveWindowScreenshot(frame, "main_window_after_scan");

    ASSERT_TRUE(ToggleStream(frame, 0));
    ASSERT_TRUE(ToggleStream(frame, 1));
    // No output chosen yet: Start stays off.
    EXPECT_FALSE(frame->m_startButton->IsEnabled());

    const size_t beforeFormat = frame->sent.size();
    ChooseWithKeyboard(frame->m_formatChoice, "MP4");
    ASSERT_TRUE(RunUntil([&] { return frame->m_formatChoice->GetStringSelection() == "MP4"; }, 5));
    ASSERT_TRUE(RunUntil([&] { return frame->sent.size() > beforeFormat; }, 5));
    EXPECT_EQ(frame->sent.back().id, CMD_SET_OUTPUT_FORMAT);
    EXPECT_EQ(frame->sent.back().text, "MP4");

    Press(frame->m_matchInputButton);
    wxFileName expected(typed);
    expected.SetExt("MP4");
    ASSERT_TRUE(RunUntil([&] { return frame->m_startButton->IsEnabled(); }, 5));
    EXPECT_EQ(frame->m_outputPicker->GetPath(), expected.GetFullPath());
    // The field shows the end of the path, where the file's name is.
    wxTextCtrl* outputField = frame->m_outputPicker->GetTextCtrl();
    EXPECT_EQ(outputField->GetInsertionPoint(), outputField->GetLastPosition());
    EXPECT_EQ(frame->sent.back().id, CMD_SET_OUTPUT_FILE);
    EXPECT_EQ(frame->sent.back().text, expected.GetFullPath());

    const size_t beforeStart = frame->sent.size();
    Press(frame->m_startButton);
    ASSERT_TRUE(RunUntil([&] { return frame->SentIds(beforeStart).size() == 3; }, 5));
    EXPECT_EQ(frame->SentIds(beforeStart),
              (std::vector<int>{CMD_SET_FPS_OVERRIDE, CMD_SET_START_FROM_ZERO, CMD_START_REMUX}));
    ASSERT_TRUE(WaitForStatus(frame, "Done"));
    EXPECT_TRUE(frame->m_startButton->IsEnabled());
    EXPECT_FALSE(frame->m_stopButton->IsEnabled());
    // The file gauge has gone through the whole run.
    EXPECT_EQ(frame->m_fileGauge->GetRange(), static_cast<int>(recording.names.size()));
    SaveWindowScreenshot(frame, "main_window_done");

    const std::vector<Fields> streams = ProbeStreams(expected.GetFullPath().ToStdString());
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");
    EXPECT_EQ(streams[1].at("codec_name"), "mjpeg");
    EXPECT_EQ(streams[0].at("nb_read_packets"), std::to_string(recording.pictures.at("Gate")));
    EXPECT_EQ(streams[1].at("nb_read_packets"), std::to_string(recording.pictures.at("Yard")));
}


// Every Streams line of the long recording ticked, the output named by Match
// Input for `format`, and the conversion started with the keyboard on the
// Start button (so the mouse can wait over the Stop button). `onProgress`
// runs inside the window's handling of the worker's first progress report,
// with the conversion under way.
void StartLongConversion(ProbedMainFrame* frame, const wxString& format, wxString* output,
                         std::function<void()> onProgress) {
    const Recording& recording = LongRecording();
    ASSERT_FALSE(recording.first.empty()) << "zeftool synth made no recording";
    ASSERT_TRUE(LoadInput(frame, recording.first));
    for (unsigned int i = 0; i < frame->m_streamsList->GetCount(); ++i)
        ASSERT_TRUE(ToggleStream(frame, i));
    ChooseWithKeyboard(frame->m_formatChoice, format);
    ASSERT_TRUE(RunUntil([&] { return frame->m_formatChoice->GetStringSelection() == format; }, 5));
    Press(frame->m_matchInputButton);
    ASSERT_TRUE(RunUntil([&] { return frame->m_startButton->IsEnabled(); }, 5));
    *output = frame->m_outputPicker->GetPath();

    // The first progress report comes after 32 packets of several thousand.
    // (the handler stays bound after this function: it owns what it uses)
    auto pending = std::make_shared<std::function<void()>>(std::move(onProgress));
    frame->Bind(STREAM_COMMAND_EVENT, [pending](wxThreadEvent& event) {
        event.Skip();
        if (event.GetId() == EVT_PROGRESS && event.GetInt() > 0 && *pending) {
            const std::function<void()> run = std::move(*pending);
            *pending = nullptr;
            run();
        }
    });
    MoveMouseTo(frame->m_stopButton->GetScreenRect().GetPosition() + wxPoint(10, 10));
    frame->m_startButton->SetFocus();
    RunFor(0.05);
    PressKey(WXK_SPACE);
    ASSERT_TRUE(RunUntil([&] { return !*pending; }, 30)) << "no progress reported";
}

int PacketsOf(const std::vector<Fields>& streams) {
    int packets = 0;
    for (const Fields& stream : streams)
        packets += std::stoi(stream.at("nb_read_packets"));
    return packets;
}

int PicturesOf(const Recording& recording) {
    int pictures = 0;
    for (const auto& camera : recording.pictures)
        pictures += camera.second;
    return pictures;
}

TEST_F(ConversionTest, StopHalfwayLeavesAValidShorterFile) {
    ProbedMainFrame* frame = OpenMainWindow();
    wxString output;
    bool running = false;
    ASSERT_NO_FATAL_FAILURE(StartLongConversion(frame, "MP4", &output, [&] {
        running = frame->m_stopButton->IsEnabled() && !frame->m_startButton->IsEnabled() &&
                  frame->Status() == "Copying data to new file";
        // The pointer waits over Stop.
        wxUIActionSimulator().MouseClick();
    }));
    EXPECT_TRUE(running);
    ASSERT_TRUE(WaitForStatus(frame, "Done"));
    EXPECT_EQ(frame->sent.back().id, CMD_STOP);
    EXPECT_TRUE(frame->m_startButton->IsEnabled());
    EXPECT_FALSE(frame->m_stopButton->IsEnabled());

    // The trailer was written (an MP4 file without it cannot be read), with
    // fewer pictures than the recording has.
    const std::vector<Fields> streams = ProbeStreams(output.ToStdString());
    ASSERT_EQ(streams.size(), 4u) << "ffprobe cannot read " << output;
    const int written = PacketsOf(streams);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, PicturesOf(LongRecording()));
}

TEST_F(ConversionTest, ClosingTheWindowDuringAConversionEndsTheWorkerFirst) {
    ProbedMainFrame* frame = OpenMainWindow();
    wxString output;
    // JPG output writes a file per picture, the slowest of the formats.
    ASSERT_NO_FATAL_FAILURE(StartLongConversion(frame, "JPG", &output, [] {}));
    RunFor(0.15);
    ASSERT_EQ(frame->Status(), "Copying data to new file") << "the conversion ended too soon to be closed halfway";
    SaveScreenshot(frame->GetScreenRect(), "main_window_converting");

    frame->ChooseMenu("&File", "&Quit");
    // The close returns once the worker has ended: the conversion has wound
    // up, before it came to its end, and nothing is written afterwards.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    const std::vector<std::string> pictures = NumberedPictures(output.ToStdString());
    ASSERT_TRUE(RunUntil([&] { return wxTopLevelWindows.empty(); }, 30));
    RunFor(0.2);
    EXPECT_EQ(NumberedPictures(output.ToStdString()).size(), pictures.size());
    EXPECT_GT(pictures.size(), 0u);
    EXPECT_LT(static_cast<int>(pictures.size()), PicturesOf(LongRecording()));
    ASSERT_FALSE(pictures.empty());
    const std::vector<Fields> last = ProbeStreams(pictures.back());
    ASSERT_EQ(last.size(), 1u) << "the last picture written is no JPEG file: " << pictures.back();
    EXPECT_EQ(last[0].at("codec_name"), "mjpeg");
}

}  // namespace
}  // namespace gui_test
