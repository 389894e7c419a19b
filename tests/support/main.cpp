// The main of every test program: gives the process its private folders
// before any test runs.
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
    zef_test::temp_dir();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
