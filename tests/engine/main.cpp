// The engine tests' main: wxWidgets' base library set up as a console
// program has it (an application object that queues the worker's events).
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
