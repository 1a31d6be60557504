#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "drawing/handles.h"

// The sprites the bodies are drawn with, painted once. Each painter leaves the
// drawing target and the blender as it found them.
namespace drawing {

// A width x height dome: four discs about the middle of the bottom edge, the
// three outermost rings translucent.
BitmapPtr paintDomeSprite(int width, int height, float radius, unsigned char r, unsigned char g,
                          unsigned char b);

// A width x height pale yellow grid: one line per column, then one per row, of
// alternating translucency.
BitmapPtr paintNetSprite(int width, int height);

// The text in opaque white on a transparent ground, whatever the tint: text
// width x line height + 2. Null when the font measures the text as empty.
BitmapPtr renderWordSprite(const ALLEGRO_FONT* font, const char* text);

}  // namespace drawing
