/*
 * Copies the canvas and locks the copy as 8-bit ABGR little-endian, so each pixel's fourth byte in
 * memory is alpha. It sets that byte to 255 on every pixel, then saves the copy, leaving the
 * canvas's own alpha untouched.
 */
#include "replay/frame_file.h"

#include "drawing/handles.h"

namespace {

const int kAlphaByte = 3;  // of R, G, B, A in memory
const unsigned char kOpaque = 255;

}  // namespace

bool saveOpaqueFrame(ALLEGRO_BITMAP* canvas, const char* path) {
    const drawing::BitmapPtr frame(al_clone_bitmap(canvas));
    if (!frame) return false;
    ALLEGRO_LOCKED_REGION* pixels =
        al_lock_bitmap(frame.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READWRITE);
    if (!pixels) return false;
    const int width = al_get_bitmap_width(frame.get());
    const int height = al_get_bitmap_height(frame.get());
    for (int y = 0; y < height; ++y) {
        // Rows are pitch bytes apart, which need not equal width times pixel size.
        unsigned char* row = static_cast<unsigned char*>(pixels->data) + y * pixels->pitch;
        for (int x = 0; x < width; ++x) row[x * pixels->pixel_size + kAlphaByte] = kOpaque;
    }
    al_unlock_bitmap(frame.get());
    return al_save_bitmap(path, frame.get());
}
