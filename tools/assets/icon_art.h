#pragma once

#include "drawing/handles.h"

// The sizes, in pixels, of the square icons that desktops pick from.
inline constexpr int kIconSizes[] = {48, 64, 128, 256};

// The game's icon at `size` x `size` pixels on a transparent ground: the left
// player's dome with its eye on the ball above it.
drawing::BitmapPtr drawIconArt(int size);
