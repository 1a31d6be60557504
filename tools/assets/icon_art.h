#pragma once

#include "drawing/handles.h"

// The game's icon at `size` x `size` pixels on a transparent ground: the left
// player's dome with its eye on the ball above it.
drawing::BitmapPtr drawIconArt(int size);
