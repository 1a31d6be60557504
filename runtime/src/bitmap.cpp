/*
 * Creates, clones, destroys, locks and reads or writes single pixels of bitmaps held as packed R,
 * G, B, A bytes. Every pixel read or write first settles the touched rectangle, so that what a
 * laying still owes through the bitmap's SettledSpans is written out. Every write then renews the
 * bitmap's version from one counter in the shared state, and the spans drop the written area from
 * their account. Locking hands the pixel memory itself to the caller, so the bitmap is marked as
 * drawn both when a writing lock is taken and when it is let go.
 */
#include "bitmap.h"

#include <limits>
#include <new>

#include "colour.h"
#include "state.h"

namespace runtime {
namespace {

// Pre-increment on the shared counter: the first version handed out is 1, and each call gives a
// new one while the 64-bit counter does not wrap.
uint64_t newVersion() { return ++state().bitmaps.lastVersion; }

}  // namespace

// Bitmaps without settled spans owe nothing, so for them this does nothing.
void settle(ALLEGRO_BITMAP* bitmap, int left, int top, int right, int bottom) {
    if (bitmap->settled) bitmap->settled->pay(left, top, right, bottom);
}

void settleAll(ALLEGRO_BITMAP* bitmap) { settle(bitmap, 0, 0, bitmap->width, bitmap->height); }

void markDrawn(ALLEGRO_BITMAP* bitmap, int left, int top, int right, int bottom) {
    bitmap->version = newVersion();
    if (bitmap->settled) bitmap->settled->forget(left, top, right, bottom);
}

void markAllDrawn(ALLEGRO_BITMAP* bitmap) {
    bitmap->version = newVersion();
    if (bitmap->settled) bitmap->settled->forgetAll();
}

void markLaidOver(ALLEGRO_BITMAP* bitmap) { bitmap->version = newVersion(); }

ALLEGRO_BITMAP* newBitmap(int width, int height) {
    // Sides at or below 0 give null rather than an empty bitmap.
    if (width <= 0 || height <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Catches a wrapped width * height * 4: for width 2 and height 3, bytes is 24 and 24 / 4 / 2
    // gives back 3; a wrapped product would not.
    if (bytes / 4 / static_cast<size_t>(width) != static_cast<size_t>(height)) return nullptr;
    ALLEGRO_BITMAP* bitmap = new (std::nothrow) ALLEGRO_BITMAP;
    if (!bitmap) return nullptr;
    // The vector can throw bad_alloc even though the struct was allocated without throwing, so the
    // struct is deleted here rather than leaked.
    try {
        bitmap->pixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->version = newVersion();
    return bitmap;
}

}  // namespace runtime

ALLEGRO_BITMAP* al_create_bitmap(int width, int height) { return runtime::newBitmap(width, height); }

ALLEGRO_BITMAP* al_clone_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return nullptr;
    ALLEGRO_BITMAP* copy = runtime::newBitmap(bitmap->width, bitmap->height);
    if (!copy) return nullptr;
    // The source is settled before its bytes are copied, so the clone gets the written-out pixels;
    // markAllDrawn then gives the clone its own version instead of the source's.
    runtime::settleAll(bitmap);
    copy->pixels = bitmap->pixels;
    runtime::markAllDrawn(copy);
    return copy;
}

void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return;
    // Destroying the current target leaves no target, and the drawing calls here return early when
    // there is none.
    if (runtime::state().drawing.target == bitmap) runtime::state().drawing.target = nullptr;
    delete bitmap;
}

// No null check here or in the height getter: the bitmap must exist.
int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap) { return bitmap->width; }

int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap) { return bitmap->height; }

// The pixels are handed out as they lie, so only the formats of their layout
// can be had: R, G, B, A bytes, as a little-endian word or as bytes.
ALLEGRO_LOCKED_REGION* al_lock_bitmap(ALLEGRO_BITMAP* bitmap, int format, int flags) {
    // A second lock while one is held fails with null.
    if (!bitmap || bitmap->locked) return nullptr;
    if (format != ALLEGRO_PIXEL_FORMAT_ANY && format != ALLEGRO_PIXEL_FORMAT_ABGR_8888 &&
        format != ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE) {
        return nullptr;
    }
    // What is written through the region is written from now on: the bitmap
    // is marked now and again when the lock is let go. A lock for reading
    // only writes nothing.
    runtime::settleAll(bitmap);
    bitmap->lockedForWriting = !(flags & ALLEGRO_LOCK_READONLY);
    if (bitmap->lockedForWriting) runtime::markAllDrawn(bitmap);
    bitmap->locked = true;
    bitmap->region.data = bitmap->pixels.data();
    bitmap->region.format = ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE;
    // Rows are packed with no padding, and the region lives inside the bitmap, so it points at the
    // pixels only until they are reallocated or freed.
    bitmap->region.pitch = bitmap->width * 4;
    bitmap->region.pixel_size = 4;
    return &bitmap->region;
}

void al_unlock_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap || !bitmap->locked) return;
    bitmap->locked = false;
    // A read-only lock wrote nothing, so letting it go leaves the version as it was.
    if (bitmap->lockedForWriting) runtime::markAllDrawn(bitmap);
}

// Outside the bitmap a pixel reads as transparent black.
ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y) {
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    runtime::settle(bitmap, x, y, x + 1, y + 1);
    return runtime::colourOfPixel(bitmap->row(y) + x * 4);
}

void al_put_pixel(int x, int y, ALLEGRO_COLOR colour) {
    ALLEGRO_BITMAP* target = runtime::state().drawing.target;
    if (!target || x < 0 || y < 0 || x >= target->width || y >= target->height) return;
    runtime::settle(target, x, y, x + 1, y + 1);
    // storeColour clamps each channel to 0..1 and cuts value * 255 toward zero.
    runtime::storeColour(target->row(y) + x * 4, colour);
    runtime::markDrawn(target, x, y, x + 1, y + 1);
}

void al_clear_to_color(ALLEGRO_COLOR colour) {
    ALLEGRO_BITMAP* target = runtime::state().drawing.target;
    if (!target) return;
    // The colour is turned into bytes once and then copied into every pixel; no settling is needed
    // first because every pixel is overwritten and markAllDrawn then drops the spans' whole
    // account.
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
    runtime::markAllDrawn(target);
}
