#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

// The sprites the bodies own, painted once when the body is made. Each painter
// leaves the frame canvas as the drawing target and the blender as it found it.

// A width x height dome: four discs about the middle of the bottom edge, the
// three outermost rings translucent.
ALLEGRO_BITMAP* paintDomeSprite(int width, int height, float radius, unsigned char r,
                                unsigned char g, unsigned char b);

// A width x height pale yellow grid: one line per column, then one per row, of
// alternating translucency.
ALLEGRO_BITMAP* paintNetSprite(int width, int height);

// The text in white on a transparent ground: text width x line height + 2.
ALLEGRO_BITMAP* renderWordSprite(const ALLEGRO_FONT* font, const char* text);
