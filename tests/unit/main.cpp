// Starts Allegro without a display, so the real world is built on memory
// bitmaps from the data files in the working directory.
#include <gtest/gtest.h>

#include "startup/startup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!startLibrary(Screen::Headless, "volley_tests")) return 1;
    return RUN_ALL_TESTS();
}
