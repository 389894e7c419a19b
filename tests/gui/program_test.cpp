// The installed program itself, started as a desktop starts it: arguments
// on its command line are ignored, and File, Quit from the keyboard ends
// it cleanly; a file size limit does not end it (SIGXFSZ is ignored).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/gui_env.h"
#include "support/gui_fixture.h"

extern char** environ;

namespace gui_test {
namespace {

// Whether the process ignores the signal, from the SigIgn mask the kernel
// shows for it.
bool IgnoresSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

class ProgramTest : public GuiTest {
  protected:
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        GuiTest::TearDown();
    }

    // Waits for the program to end; its exit status, or -1.
    int WaitForExit(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            RunFor(0.05);
        }
        return -1;
    }

    pid_t m_pid = -1;
};

TEST_F(ProgramTest, StartsWhateverItsArgumentsAndQuitsFromTheFileMenu) {
    // wxWidgets' input simulation asks a window of the test's own for the
    // screen's scale; a small one in a corner, away from the program's.
    wxFrame* own = new wxFrame(nullptr, wxID_ANY, "test", wxPoint(0, 0), wxSize(60, 40));
    wxTheApp->SetTopWindow(own);
    own->Show();
    // wxWidgets' own command-line parsing would refuse these and end the
    // program before it showed a window.
    char program[] = ZEF_GUI_PROGRAM;
    char help[] = "--help";
    char unknown[] = "--no-such-option";
    char file[] = "recording.zef";
    char* argv[] = {program, help, unknown, file, nullptr};
    ASSERT_EQ(posix_spawn(&m_pid, program, nullptr, nullptr, argv, environ), 0);

    // Its main window: 640 x 480, centred on the screen.
    wxRect window;
    ASSERT_TRUE(RunUntil([&] {
        for (const wxRect& rect : ForeignTopLevelWindows())
            if (rect.GetSize() == wxSize(640, 480))
                window = rect;
        return !window.IsEmpty();
    }, 30)) << "no main window appeared";
    EXPECT_EQ(window.GetPosition(), wxPoint((1280 - 640) / 2, (1024 - 480) / 2));
    RunFor(0.5);
    SaveScreenshot(window, "program_started");
    int status = 0;
    ASSERT_EQ(waitpid(m_pid, &status, WNOHANG), 0) << "the program ended by itself";
    // Under a file size limit a conversion fails and says so; the signal
    // would end the program, window and all.
    EXPECT_TRUE(IgnoresSignal(m_pid, SIGXFSZ));

    // Alt+F opens the File menu, Q is "&Quit".
    MoveMouseTo(window.GetPosition() + wxPoint(320, 240));
    PressKey('F', wxMOD_ALT);
    RunFor(0.3);
    PressKey('Q');
    EXPECT_EQ(WaitForExit(20), 0) << "the program did not end cleanly";
    // Nothing was changed, so nothing was stored.
    EXPECT_FALSE(wxFileName::FileExists(SettingsFilePath()));
}

}  // namespace
}  // namespace gui_test
