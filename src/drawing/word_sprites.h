#pragma once

#include <string>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "drawing/handles.h"

namespace drawing {

// Word sprites rendered once for each font, text and tint, and copied for every
// new word: laying text out into a bitmap costs some tens of microseconds, a
// copy of the pixels a few. Keyed by the font's address: keep one cache for
// fonts that live at least as long as it does.
class WordSpriteCache {
public:
    // A new sprite, pixel for pixel what renderWordSprite paints under the
    // current tint. Null if a bitmap cannot be made.
    BitmapPtr copy(const ALLEGRO_FONT* font, const char* text);

private:
    struct Entry {
        const ALLEGRO_FONT* font;
        std::string text;
        ALLEGRO_COLOR tint;
        BitmapPtr sprite;
    };
    const Entry* find(const ALLEGRO_FONT* font, const char* text, ALLEGRO_COLOR tint) const;

    std::vector<Entry> entries;
};

}  // namespace drawing
