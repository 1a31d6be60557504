#pragma once

#include <allegro5/allegro.h>

// The drawing state every call shares, as the library keeps it: the target
// bitmap, the blender and the flags of new bitmaps. One thread draws.
namespace runtime {

struct Blender {
    int op = ALLEGRO_ADD, source = ALLEGRO_ONE, destination = ALLEGRO_INVERSE_ALPHA;
    int alphaOp = ALLEGRO_ADD, alphaSource = ALLEGRO_ONE, alphaDestination = ALLEGRO_INVERSE_ALPHA;
};

struct DrawingState {
    ALLEGRO_BITMAP* target = nullptr;
    Blender blender;
    int newBitmapFlags = 0;
};

DrawingState& state();

}  // namespace runtime
