#pragma once

#include <allegro5/allegro.h>

// Saves a frame as an image file, in the format its name asks for (.png), as
// the window shows it: the canvas keeps the alpha the translucent layers left,
// which a window ignores, so the file's pixels are all opaque.
bool saveOpaqueFrame(ALLEGRO_BITMAP* canvas, const char* path);
