#pragma once

#include <allegro5/allegro.h>

// Opens the 1024 x 600 game window, resizable, with a title, asking for no vsync.
ALLEGRO_DISPLAY* openGameWindow();

// Switches the window to full screen and back; keeps the window when the
// system refuses. Returns whether the display is now full screen.
bool switchFullScreen(ALLEGRO_DISPLAY* display, bool fullScreen);

// Copies the frame canvas to the back buffer unblended, scaled to fit when
// the display is not 1024 x 600, and flips; leaves the drawing target and the
// blender as they were.
void presentFrame(ALLEGRO_DISPLAY* display);
