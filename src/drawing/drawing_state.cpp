/*
 * Holds the current tint in one file-level colour, changed only through setTint, and passes it to
 * every bitmap and text draw made here.
 */
#include "drawing/drawing_state.h"

namespace drawing {
namespace {

ALLEGRO_COLOR currentTint = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void setTint(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    // Each tint change also resets the blender, so a painter that changed it gets the game's mode
    // back.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    currentTint = al_map_rgba(r, g, b, a);
}

void setOpaqueWhite() { setTint(255, 255, 255, 255); }

ALLEGRO_COLOR tint() { return currentTint; }

void drawBitmap(ALLEGRO_BITMAP* bitmap, float x, float y) {
    al_draw_tinted_bitmap(bitmap, currentTint, x, y, 0);
}

void drawRotatedBitmap(ALLEGRO_BITMAP* bitmap, float centreX, float centreY, float x, float y,
                       float angle) {
    al_draw_tinted_rotated_bitmap(bitmap, currentTint, centreX, centreY, x, y, angle, 0);
}

void drawText(const ALLEGRO_FONT* font, float x, float y, int flags, const char* text) {
    al_draw_text(font, currentTint, x, y, flags, text);
}

}  // namespace drawing
