#pragma once

#include <cstdint>
#include <vector>

#include <allegro5/allegro.h>

// A bitmap: width x height pixels of bytes R, G, B, A, row after row, the same
// layout as a browser's image data.
struct ALLEGRO_BITMAP {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    ALLEGRO_LOCKED_REGION region{};
    bool locked = false;

    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

namespace runtime {

// A new bitmap of width x height transparent black pixels; null when a side
// is not above 0 or the pixels cannot be had.
ALLEGRO_BITMAP* newBitmap(int width, int height);

}  // namespace runtime
