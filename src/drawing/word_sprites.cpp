#include "drawing/word_sprites.h"

#include "drawing/drawing_state.h"
#include "drawing/sprites.h"

namespace drawing {
namespace {

bool sameColour(ALLEGRO_COLOR a, ALLEGRO_COLOR b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

const WordSpriteCache::Entry* WordSpriteCache::find(const ALLEGRO_FONT* font, const char* text,
                                                    ALLEGRO_COLOR tint) const {
    for (const Entry& entry : entries) {
        if (entry.font == font && entry.text == text && sameColour(entry.tint, tint)) return &entry;
    }
    return nullptr;
}

BitmapPtr WordSpriteCache::copy(const ALLEGRO_FONT* font, const char* text) {
    const Entry* entry = find(font, text, tint());
    if (!entry) {
        BitmapPtr rendered = renderWordSprite(font, text);
        if (!rendered) return rendered;
        entries.push_back({font, text, tint(), std::move(rendered)});
        entry = &entries.back();
    }
    return BitmapPtr(al_clone_bitmap(entry->sprite.get()));
}

}  // namespace drawing
