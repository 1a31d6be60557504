// Starts Allegro without a display, so the real world is built on memory
// bitmaps from the data files in the working directory.
#include <gtest/gtest.h>

#include "app/headless.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!startHeadless()) {
        std::fprintf(stderr, "cannot start Allegro without a display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
