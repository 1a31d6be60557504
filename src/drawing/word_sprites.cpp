/*
 * Searches entries for the font address and text, and renders and stores a sprite on a miss; a
 * failed render is not stored, so later calls retry it.
 */
#include "drawing/word_sprites.h"

#include "drawing/sprites.h"

namespace drawing {

ALLEGRO_BITMAP* WordSpriteCache::sprite(const ALLEGRO_FONT* font, const char* text) {
    for (const Entry& entry : entries) {
        if (entry.font == font && entry.text == text) return entry.sprite.get();
    }
    BitmapPtr rendered = renderWordSprite(font, text);
    if (!rendered) return nullptr;
    entries.push_back({font, text, std::move(rendered)});
    return entries.back().sprite.get();
}

}  // namespace drawing
