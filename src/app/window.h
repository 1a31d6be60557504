#pragma once

#include <allegro5/allegro.h>

// Opens the 1024 x 600 game window with a title, asking for no vsync.
ALLEGRO_DISPLAY* openGameWindow();

// Copies the frame canvas to the back buffer unblended and flips; leaves the
// drawing target and the blender as they were.
void presentFrame(ALLEGRO_DISPLAY* display);
