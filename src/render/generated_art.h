#pragma once

#include <allegro5/allegro.h>

// The game's own images, drawn with Allegro primitives into memory bitmaps.
// The caller owns the result and must have started the primitives add-on.

// A 40 x 40 volleyball on a transparent ground.
ALLEGRO_BITMAP* drawBallArt();

// The 1024 x 600 court: evening sky, a hall wall and a wooden floor.
ALLEGRO_BITMAP* drawCourtArt();
