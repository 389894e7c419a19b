// The Start button on a scanned recording: the two refusals, the
// conversions it starts, and the settings it sends the worker first.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>

#include "config_store.h"
#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/media.h"
#include "support/scanned_window.h"

using namespace CtrlEvent;

namespace gui_test {
namespace {

const char* const kPcmRefusal = "PCM audio data is not supported in that container format";
const char* const kJpegRefusal = "JPEG output only supported for files containing JPEG frames";

class StartTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        const Recording& recording = SmallRecording();
        ASSERT_FALSE(recording.first.empty()) << "zeftool synth made no recording";
        m_frame = OpenMainWindow();
        ASSERT_TRUE(LoadInput(m_frame, recording.first));
        // Gate (JPEG), Yard (JPEG), Audio 1 (IMA ADPCM)
        ASSERT_EQ(m_frame->m_streamsList->GetCount(), 3u);
    }

    // Ticks exactly the streams of `ticked` with the mouse.
    void Tick(const std::vector<int>& ticked) {
        for (int i = 0; i < 3; ++i) {
            const bool wanted = std::find(ticked.begin(), ticked.end(), i) != ticked.end();
            if (m_frame->m_streamsList->IsChecked(i) != wanted) {
                ASSERT_TRUE(ToggleStream(m_frame, i)) << "stream " << i;
            }
        }
    }

    // The format chosen with the keyboard, the output named by Match Input.
    void Choose(const wxString& format) {
        ChooseWithKeyboard(m_frame->m_formatChoice, format);
        ASSERT_TRUE(RunUntil([&] { return m_frame->m_formatChoice->GetStringSelection() == format; }, 5));
        Press(m_frame->m_matchInputButton);
        ASSERT_TRUE(RunUntil([&] { return m_frame->m_startButton->IsEnabled(); }, 5));
    }

    ProbedMainFrame* m_frame = nullptr;
};

TEST_F(StartTest, RefusedChoicesShowTheirMessageAndSendOnlyTheSettings) {
    struct Case {
        std::vector<int> ticked;
        const char* format;
        const char* refusal;
    } cases[] = {
        {{0, 2}, "MP4", kPcmRefusal},
        {{0, 2}, "ZEF", kPcmRefusal},
        {{1}, "JPG", nullptr},            // accepted: JPEG pictures
        {{2}, "JPG", kJpegRefusal},
        {{0, 2}, "JPG", kJpegRefusal},    // both checks fail: the JPEG message
        {{0, 1}, "MP4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " with " << c.ticked.size() << " streams");
        ASSERT_NO_FATAL_FAILURE(Tick(c.ticked));
        ASSERT_NO_FATAL_FAILURE(Choose(c.format));
        const wxString status = m_frame->Status();
        const size_t before = m_frame->sent.size();
        DialogWatcher dialogs;
        Press(m_frame->m_startButton);
        if (c.refusal) {
            ASSERT_TRUE(RunUntil([&] { return !dialogs.seen().empty(); }, 5)) << "no message";
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].kind, "wxMessageDialog");
            EXPECT_EQ(dialogs.seen()[0].title, "Error");
            EXPECT_EQ(dialogs.seen()[0].message, c.refusal);
            RunFor(0.1);
            EXPECT_EQ(m_frame->SentIds(before), (std::vector<int>{CMD_SET_FPS_OVERRIDE, CMD_SET_START_FROM_ZERO}));
            EXPECT_EQ(m_frame->Status(), status);
            EXPECT_TRUE(m_frame->m_startButton->IsEnabled());
        } else {
            ASSERT_TRUE(WaitForStatus(m_frame, "Done"));
            EXPECT_TRUE(dialogs.seen().empty());
            EXPECT_EQ(m_frame->SentIds(before),
                      (std::vector<int>{CMD_SET_FPS_OVERRIDE, CMD_SET_START_FROM_ZERO, CMD_START_REMUX}));
        }
    }
}

TEST_F(StartTest, AudioGoesIntoAsfAndAviAsPcm) {
    for (const char* format : {"ASF", "AVI"}) {
        SCOPED_TRACE(format);
        ASSERT_NO_FATAL_FAILURE(Tick({0, 2}));
        ASSERT_NO_FATAL_FAILURE(Choose(format));
        DialogWatcher dialogs;
        Press(m_frame->m_startButton);
        ASSERT_TRUE(WaitForStatus(m_frame, "Done"));
        EXPECT_TRUE(dialogs.seen().empty());
        const std::vector<Fields> streams = ProbeStreams(m_frame->m_outputPicker->GetPath().ToStdString());
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");
        EXPECT_EQ(streams[1].at("codec_type"), "audio");
        EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    }
}

// "ZEF" reaches the worker as the name of the recorders' format; Match
// Input's name for it would write over the recording itself, which the
// worker refuses, and a name of the user's own makes a new recording.
TEST_F(StartTest, ZefIsAskedForByItsFormatsNameAndMakesANewRecording) {
    const Recording& recording = SmallRecording();
    const wxULongLong inputSize = wxFileName::GetSize(wxString::FromUTF8(recording.first));
    ASSERT_NO_FATAL_FAILURE(Tick({0, 1}));
    const size_t before = m_frame->sent.size();
    ASSERT_NO_FATAL_FAILURE(Choose("ZEF"));
    std::vector<wxString> formats;
    for (size_t i = before; i < m_frame->sent.size(); ++i)
        if (m_frame->sent[i].id == CMD_SET_OUTPUT_FORMAT)
            formats.push_back(m_frame->sent[i].text);
    // Stepping down the list with the keyboard sends each format passed on
    // the way; the last is the one chosen.
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats.back(), "libzef");
    EXPECT_TRUE(m_frame->m_outputPicker->GetPath().EndsWith("/cams_000.ZEF")) << m_frame->m_outputPicker->GetPath();

    Press(m_frame->m_startButton);
    ASSERT_TRUE(WaitForStatus(m_frame, "Error"));
    EXPECT_TRUE(RunUntil([&] {
        return m_frame->m_logText->GetValue().Contains(
            "Error during Remuxing Open file: the output would overwrite the input file");
    }, 5)) << m_frame->m_logText->GetValue();
    EXPECT_EQ(wxFileName::GetSize(wxString::FromUTF8(recording.first)), inputSize);

    const std::string copy = ScratchDir() + "/copy.zef";
    m_frame->m_outputPicker->GetTextCtrl()->SetValue(wxString::FromUTF8(copy));
    Press(m_frame->m_startButton);
    ASSERT_TRUE(WaitForStatus(m_frame, "Done"));
    const std::vector<std::string> streams = ZefStreams(copy);
    ASSERT_EQ(streams.size(), 2u) << "zeftool streams cannot read " << copy;
    EXPECT_NE(streams[0].find("Gate:"), std::string::npos) << streams[0];
    EXPECT_NE(streams[1].find("Yard:"), std::string::npos) << streams[1];
}

TEST_F(StartTest, TheStoredSettingsGoToTheWorkerBeforeTheStart) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> stored;  // as the settings window writes them
        const char* fpsOverride;
        int startFromZero;
        const char* frameRate;  // ffprobe's average rate of the written pictures, "" for the recorded one
    } cases[] = {
        {{}, "0", 1, ""},
        {{{"FPSOverride", "1"}}, "25.0", 1, "25/1"},
        {{{"FPSOverride", "1"}, {"FPSOverrideValue", "12.5"}, {"StartAllStreamsFromZero", "0"}}, "12.5", 0, "25/2"},
        {{{"FPSOverride", "0"}, {"FPSOverrideValue", "6"}}, "0", 1, ""},
    };
    ASSERT_NO_FATAL_FAILURE(Tick({0}));
    ASSERT_NO_FATAL_FAILURE(Choose("AVI"));
    const wxString output = m_frame->m_outputPicker->GetPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fpsOverride);
        delete wxConfigBase::Set(nullptr);
        if (wxFileExists(SettingsFilePath()))
            wxRemoveFile(SettingsFilePath());
        for (const auto& setting : c.stored) {
            if (std::string(setting.first) == "FPSOverrideValue")
                WriteConvertSetting(ConfigStore(), setting.first, wxString(setting.second));
            else
                WriteConvertSetting(ConfigStore(), setting.first, std::string(setting.second) == "1");
        }
        // The store left in another group by someone else, holding keys of
        // the same names: the settings are read from "/Convert" all the same,
        // and the store's path is put back afterwards.
        wxConfigBase* store = ConfigStore();
        store->Write("/Elsewhere/FPSOverride", true);
        store->Write("/Elsewhere/FPSOverrideValue", "50");
        store->Write("/Elsewhere/StartAllStreamsFromZero", false);
        store->SetPath("/Elsewhere");
        const size_t before = m_frame->sent.size();
        Press(m_frame->m_startButton);
        ASSERT_TRUE(WaitForStatus(m_frame, "Done"));
        EXPECT_EQ(store->GetPath(), "/Elsewhere");
        store->SetPath("/");
        ASSERT_EQ(m_frame->SentIds(before),
                  (std::vector<int>{CMD_SET_FPS_OVERRIDE, CMD_SET_START_FROM_ZERO, CMD_START_REMUX}));
        EXPECT_EQ(m_frame->sent[before].text, c.fpsOverride);
        EXPECT_EQ(m_frame->sent[before + 1].value, c.startFromZero);
        const std::vector<Fields> streams = ProbeStreams(output.ToStdString());
        ASSERT_EQ(streams.size(), 1u);
        if (*c.frameRate) {
            EXPECT_EQ(streams[0].at("avg_frame_rate"), c.frameRate);
        }
    }
}

}  // namespace
}  // namespace gui_test
