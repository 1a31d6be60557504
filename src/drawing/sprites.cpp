#include "drawing/sprites.h"

#include <allegro5/allegro_primitives.h>

#include "drawing/target_scope.h"

namespace drawing {
namespace {

const unsigned char kNetRed = 255, kNetGreen = 255, kNetBlue = 200;

unsigned char gridAlpha(int index) { return index % 2 == 0 ? 100 : 200; }

// Paints a new sprite. It starts clear in the colour its shapes are drawn in:
// layers of that colour then keep it and only build up the alpha, which is what
// painting on a clear sheet means with non-premultiplied pixels.
template <typename Paint>
BitmapPtr paintSprite(int width, int height, ALLEGRO_COLOR ink, Paint paint) {
    BitmapPtr sprite(al_create_bitmap(width, height));
    if (!sprite) return sprite;
    ScopedDrawingTarget onSprite(sprite.get());
    float r, g, b;
    al_unmap_rgb_f(ink, &r, &g, &b);
    al_clear_to_color(al_map_rgba_f(r, g, b, 0.0f));
    al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD,
                            ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    paint();
    return sprite;
}

}  // namespace

BitmapPtr paintDomeSprite(int width, int height, float radius, unsigned char r, unsigned char g,
                          unsigned char b) {
    return paintSprite(width, height, al_map_rgb(r, g, b), [&] {
        const unsigned char ringAlphas[] = {64, 128, 192, 255};
        for (int ring = 0; ring < 4; ++ring) {
            al_draw_filled_circle(radius, radius, radius - ring,
                                  al_map_rgba(r, g, b, ringAlphas[ring]));
        }
    });
}

BitmapPtr paintNetSprite(int width, int height) {
    return paintSprite(width, height, al_map_rgb(kNetRed, kNetGreen, kNetBlue), [&] {
        // Allegro puts pixel centres at half coordinates: a line through i + 0.5
        // covers exactly column (or row) i.
        for (int i = 0; i < width; ++i) {
            al_draw_line(i + 0.5f, 0.0f, i + 0.5f, static_cast<float>(height),
                         al_map_rgba(kNetRed, kNetGreen, kNetBlue, gridAlpha(i)), 1.0f);
        }
        for (int j = 0; j < height; ++j) {
            al_draw_line(0.0f, j + 0.5f, static_cast<float>(width), j + 0.5f,
                         al_map_rgba(kNetRed, kNetGreen, kNetBlue, gridAlpha(j)), 1.0f);
        }
    });
}

BitmapPtr renderWordSprite(const ALLEGRO_FONT* font, const char* text) {
    const int width = al_get_text_width(font, text);
    const int height = al_get_font_line_height(font) + 2;
    // A font without the word's glyphs measures it 0 wide; drawing a bitmap
    // with no pixels trips Allegro up, so there is no sprite to draw.
    if (width <= 0 || height <= 0) return nullptr;
    const ALLEGRO_COLOR white = al_map_rgba(255, 255, 255, 255);
    return paintSprite(width, height, white,
                       [&] { al_draw_text(font, white, 0.0f, 0.0f, 0, text); });
}

}  // namespace drawing
