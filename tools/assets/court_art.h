#pragma once

#include "drawing/handles.h"

// The game's own images, drawn with Allegro primitives into memory bitmaps.
// The primitives add-on must have been started.

// A 40 x 40 volleyball on a transparent ground.
drawing::BitmapPtr drawBallArt();

// The 1024 x 600 court: evening sky, a hall wall and a wooden floor.
drawing::BitmapPtr drawCourtArt();
