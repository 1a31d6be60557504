#pragma once

#include <functional>

#include <allegro5/allegro.h>

#include "devices/full_screen.h"

// Opens the 1024 x 600 game window, resizable, with a title, asking for no vsync.
ALLEGRO_DISPLAY* openGameWindow();

// Switches the window to full screen and back; keeps the window when the
// system refuses. Returns whether the display is now full screen.
bool switchFullScreen(ALLEGRO_DISPLAY* display, bool fullScreen);

// Copies the frame canvas to the back buffer unblended, scaled to fit when
// the display is not 1024 x 600, then calls drawOver (when set) with where the
// court landed, to draw on the back buffer alpha-blended, and flips; leaves
// the drawing target and the blender as they were. What drawOver draws shows
// on this frame alone: the canvas, which is never cleared, never sees it.
using DrawOver = std::function<void(const FrameFit& court)>;
void presentFrame(ALLEGRO_DISPLAY* display, const DrawOver& drawOver = {});
