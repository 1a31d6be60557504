#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

// The drawing state every painter goes through. Allegro 5.2's blender takes no
// colour, so the tint is kept here and applied at each draw: bitmaps are drawn
// multiplied by it and text is drawn in it. Between frames the tint is opaque
// white and the target is the frame canvas; whoever changes either puts it back.
namespace drawing {

// Sets the game's one blending mode (non-premultiplied alpha) and the tint.
void setTint(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void setOpaqueWhite();
ALLEGRO_COLOR tint();

void drawBitmap(ALLEGRO_BITMAP* bitmap, float x, float y);
void drawRotatedBitmap(ALLEGRO_BITMAP* bitmap, float centreX, float centreY, float x, float y,
                       float angle);
void drawText(const ALLEGRO_FONT* font, float x, float y, int flags, const char* text);

}  // namespace drawing
