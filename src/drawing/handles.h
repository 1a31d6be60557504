#pragma once

#include <memory>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

// Owning handles for Allegro's bitmaps and fonts. They must be let go of before
// the library shuts down, which its exit handler does when the process ends.
namespace drawing {

struct BitmapDeleter {
    void operator()(ALLEGRO_BITMAP* bitmap) const { al_destroy_bitmap(bitmap); }
};
struct FontDeleter {
    void operator()(ALLEGRO_FONT* font) const { al_destroy_font(font); }
};

using BitmapPtr = std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter>;
using FontPtr = std::unique_ptr<ALLEGRO_FONT, FontDeleter>;

}  // namespace drawing
