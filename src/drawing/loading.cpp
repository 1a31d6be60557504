#include "drawing/loading.h"

namespace drawing {

BitmapPtr loadImage(const char* file) {
    return BitmapPtr(al_load_bitmap_flags(file, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
}

FontPtr loadFont(const char* file, int size) {
    return FontPtr(al_load_font(file, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
}

}  // namespace drawing
