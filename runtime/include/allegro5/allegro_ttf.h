#pragma once

#include <allegro5/allegro_font.h>

// Lets al_load_font read TrueType and OpenType files.
bool al_init_ttf_addon();
