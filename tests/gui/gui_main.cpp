// The window tests' main: a private X server and home folder for the
// process, then the program's own application object, initialised as the
// program initialises it, with the tests run inside it.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "main_app.h"
#include "support/gui_env.h"
#include "support/xvfb.h"

namespace {

// The settings file lives in the home folder: each test process has its
// own, removed afterwards.
std::string MakePrivateHome() {
    const char* base = std::getenv("ZEF_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/gui-home-XXXXXX";
    if (base && *base)
        system(("mkdir -p '" + std::string(base) + "'").c_str());
    if (!mkdtemp(&pattern[0]))
        std::abort();
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    const std::string home = MakePrivateHome();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    // No desktop services on a test machine: no accessibility bus, no
    // settings daemon.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GDK_BACKEND", "x11", 1);

    int result = 1;
    {
        gui_test::XvfbServer server;
        // Named as the program, so the settings go where the program keeps
        // them (~/.zefcopy).
        char programName[] = "zefcopy";
        char* appArgv[] = {programName, nullptr};
        int appArgc = 1;
        wxApp::SetInstance(new MainApp);
        if (!wxEntryStart(appArgc, appArgv))
            return 1;
        gui_test::CollectAssertions();
        // wxWidgets' messages go to standard error instead of message boxes
        // no one would close.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxImage::AddHandler(new wxPNGHandler);
        result = RUN_ALL_TESTS();
        wxEntryCleanup();
    }
    system(("rm -rf '" + home + "'").c_str());
    return result;
}
