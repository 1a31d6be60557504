/*
 * Decides, for each draw call, whether to skip it: the environment variable's value is compared
 * with a name worked out from the draw's kind, its tint and, for plain bitmaps, its place after
 * the last background.
 */
#include "fault.h"

#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "state.h"

namespace runtime {
namespace {

const char* leftOut() {
    // Read on the first call only, so a later change to the environment is not seen.
    static const char* const name = std::getenv("VOLLEY_RUNTIME_LEAVE_OUT");
    return name ? name : "";
}

bool named(const char* thing) { return std::strcmp(leftOut(), thing) == 0; }

}  // namespace

bool leaveOut(DrawKind kind, ALLEGRO_BITMAP* bitmap, const ALLEGRO_COLOR& tint) {
    const ALLEGRO_BITMAP* target = state().drawing.target;
    if (!*leftOut() || !target) return false;
    // Text and plain bitmaps are only left out on a target of exactly 1024 by 600; rotated bitmaps
    // are matched on any target.
    const bool onFrame = target->width == 1024 && target->height == 600;
    switch (kind) {
        case DrawKind::Text: return onFrame && named("score");
        case DrawKind::RotatedBitmap: {
            // Only an exactly opaque white tint counts as the ball; every other tint counts as a
            // word.
            const bool white = tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f;
            return named(white ? "ball" : "word");
        }
        case DrawKind::Bitmap: {
            // A frame's plain bitmaps come in order: the background, which
            // covers the whole target, then the net and the two players' domes.
            int& bitmapsSinceBackground = state().faults.bitmapsSinceBackground;
            if (!onFrame) return false;
            // A bitmap the target's size restarts the count, so the next three plain bitmaps count
            // 1, 2 and 3, and a fourth or later matches no name.
            if (bitmap->width == target->width && bitmap->height == target->height) {
                bitmapsSinceBackground = 0;
                return false;
            }
            ++bitmapsSinceBackground;
            return (bitmapsSinceBackground == 1 && named("net")) ||
                   (bitmapsSinceBackground == 2 && named("left-player")) ||
                   (bitmapsSinceBackground == 3 && named("right-player"));
        }
    }
    return false;
}

}  // namespace runtime
