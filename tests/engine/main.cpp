// The engine tests' main: wxWidgets' base library set up as a console
// program has it (an application object that queues the worker's events),
// and one event loop for the whole run, which every worker wakes.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "owner_event_loop.h"

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    // Made before any test starts a worker and destroyed after the last has
    // ended (every test joins its workers).
    OwnerEventLoop loop;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
