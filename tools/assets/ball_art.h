#pragma once

#include "assets/art_canvas.h"
#include "drawing/handles.h"

// The ball is 40 art units across; the game's ball radius is half the sprite's
// width, so the sprite stays 40 pixels wide.
inline constexpr int kBallArtSize = 40;

// The ball at any point of its 40 x 40 square: three groups of curved panels
// inside a dark rim, nothing outside the disc.
Shape ballShape();

// The ball's sprite, 40 x 40 pixels on a transparent ground.
drawing::BitmapPtr drawBallArt();
