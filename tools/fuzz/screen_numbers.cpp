/*
 * Reads the drawing state the invariants check between ticks, and hashes the frame canvas's pixels
 * with FNV-1a so that a tick that paints nothing can be seen to leave it unchanged.
 */
#include "fuzz/screen_numbers.h"

#include <allegro5/allegro.h>

#include "core/fnv1a.h"
#include "drawing/drawing_state.h"
#include "drawing/frame_canvas.h"

ScreenNumbers readScreen(const Scenery& scenery) {
    const ALLEGRO_COLOR tint = drawing::tint();
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    // The checksum stays empty here and is filled only when a caller takes it.
    return {scenery.fadeRate,
            tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f,
            al_get_target_bitmap() != nullptr && al_get_target_bitmap() == drawing::frameCanvas(),
            op == ALLEGRO_ADD && src == ALLEGRO_ALPHA && dst == ALLEGRO_INVERSE_ALPHA,
            std::nullopt};
}

std::uint64_t frameCanvasChecksum() {
    ALLEGRO_BITMAP* canvas = drawing::frameCanvas();
    // With no canvas, or when the lock fails, the checksum is 0.
    if (!canvas) return 0;
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(canvas, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    if (!region) return 0;
    Fnv1a hash;
    // Locking as ABGR_8888 makes every pixel four bytes, so a 640-pixel row hashes 2560 bytes. Any
    // pitch padding past them is skipped.
    const int rowBytes = al_get_bitmap_width(canvas) * 4;
    for (int row = 0; row < al_get_bitmap_height(canvas); ++row) {
        const auto* bytes = static_cast<const unsigned char*>(region->data) + row * region->pitch;
        hash.addBytes(bytes, static_cast<std::size_t>(rowBytes));
    }
    al_unlock_bitmap(canvas);
    return hash.hash;
}
