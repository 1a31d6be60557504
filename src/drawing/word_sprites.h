#pragma once

#include <string>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "drawing/handles.h"

namespace drawing {

// Word sprites rendered once for each font and text, the first time a frame
// asks for them: laying text out into a bitmap costs some tens of
// microseconds, and the eight hit words come back again and again. Keyed by
// the font's address: keep one cache for fonts that live at least as long as
// it does.
class WordSpriteCache {
public:
    // The text's sprite, pixel for pixel what renderWordSprite paints; owned by
    // the cache. Null when the font measures the text as empty or a bitmap
    // cannot be made.
    ALLEGRO_BITMAP* sprite(const ALLEGRO_FONT* font, const char* text);

private:
    struct Entry {
        const ALLEGRO_FONT* font;
        std::string text;
        BitmapPtr sprite;
    };

    std::vector<Entry> entries;
};

}  // namespace drawing
