#pragma once

#include <allegro5/allegro.h>

namespace runtime {

// Fills a polygon of `count` (x, y) points in the colour through the blender:
// every target pixel whose centre lies inside it, a centre on a left or top
// edge counting as inside, one on a right or bottom edge as outside.
void fillPolygon(const float* points, int count, const ALLEGRO_COLOR& colour);

// Draws the bitmap with its top left corner at (dx, dy), unscaled.
void drawTranslated(ALLEGRO_BITMAP* bitmap, const ALLEGRO_COLOR& tint, float dx, float dy);

}  // namespace runtime
