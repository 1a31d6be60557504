#include "bitmap.h"

#include <limits>
#include <new>

#include "colour.h"
#include "state.h"

namespace runtime {

ALLEGRO_BITMAP* newBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (bytes / 4 / static_cast<size_t>(width) != static_cast<size_t>(height)) return nullptr;
    ALLEGRO_BITMAP* bitmap = new (std::nothrow) ALLEGRO_BITMAP;
    if (!bitmap) return nullptr;
    try {
        bitmap->pixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    return bitmap;
}

}  // namespace runtime

ALLEGRO_BITMAP* al_create_bitmap(int width, int height) { return runtime::newBitmap(width, height); }

ALLEGRO_BITMAP* al_clone_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return nullptr;
    ALLEGRO_BITMAP* copy = runtime::newBitmap(bitmap->width, bitmap->height);
    if (copy) copy->pixels = bitmap->pixels;
    return copy;
}

void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return;
    if (runtime::state().target == bitmap) runtime::state().target = nullptr;
    delete bitmap;
}

int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap) { return bitmap->width; }

int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap) { return bitmap->height; }

// The pixels are handed out as they lie, so only the formats of their layout
// can be had: R, G, B, A bytes, as a little-endian word or as bytes.
ALLEGRO_LOCKED_REGION* al_lock_bitmap(ALLEGRO_BITMAP* bitmap, int format, int) {
    if (!bitmap || bitmap->locked) return nullptr;
    if (format != ALLEGRO_PIXEL_FORMAT_ANY && format != ALLEGRO_PIXEL_FORMAT_ABGR_8888 &&
        format != ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE) {
        return nullptr;
    }
    bitmap->locked = true;
    bitmap->region.data = bitmap->pixels.data();
    bitmap->region.format = ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE;
    bitmap->region.pitch = bitmap->width * 4;
    bitmap->region.pixel_size = 4;
    return &bitmap->region;
}

void al_unlock_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (bitmap) bitmap->locked = false;
}

// Outside the bitmap a pixel reads as transparent black.
ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y) {
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return runtime::colourOfPixel(bitmap->row(y) + x * 4);
}

void al_put_pixel(int x, int y, ALLEGRO_COLOR colour) {
    ALLEGRO_BITMAP* target = runtime::state().target;
    if (!target || x < 0 || y < 0 || x >= target->width || y >= target->height) return;
    runtime::storeColour(target->row(y) + x * 4, colour);
}

void al_clear_to_color(ALLEGRO_COLOR colour) {
    ALLEGRO_BITMAP* target = runtime::state().target;
    if (!target) return;
    uint8_t pixel[4];
    runtime::storeColour(pixel, colour);
    uint8_t* p = target->pixels.data();
    const size_t count = target->pixels.size() / 4;
    for (size_t i = 0; i < count; ++i, p += 4) {
        p[0] = pixel[0];
        p[1] = pixel[1];
        p[2] = pixel[2];
        p[3] = pixel[3];
    }
}
