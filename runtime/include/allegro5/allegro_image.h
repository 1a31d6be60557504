#pragma once

#include <allegro5/allegro.h>

// Lets the bitmap loaders read TGA and the savers write PNG and TGA.
bool al_init_image_addon();
