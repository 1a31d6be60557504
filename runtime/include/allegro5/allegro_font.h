#pragma once

#include <allegro5/allegro.h>

struct ALLEGRO_FONT;

enum {
    ALLEGRO_ALIGN_LEFT = 0,
    ALLEGRO_ALIGN_RIGHT = 2,
};

bool al_init_font_addon();
void al_destroy_font(ALLEGRO_FONT* font);
ALLEGRO_FONT* al_load_font(const char* filename, int size, int flags);
int al_get_font_line_height(const ALLEGRO_FONT* font);
// Pixels from the top of a line of text to its baseline.
int al_get_font_ascent(const ALLEGRO_FONT* font);
int al_get_text_width(const ALLEGRO_FONT* font, const char* text);
void al_draw_text(const ALLEGRO_FONT* font, ALLEGRO_COLOR colour, float x, float y, int flags,
                  const char* text);
