/*
 * Saves the current target bitmap and separate blender, switches drawing to the given bitmap, and
 * restores both when the scope ends.
 */
#include "drawing/target_scope.h"

namespace drawing {

ScopedDrawingTarget::ScopedDrawingTarget(ALLEGRO_BITMAP* target)
    : previousTarget(al_get_target_bitmap()) {
    al_get_separate_blender(&op, &src, &dst, &alphaOp, &alphaSrc, &alphaDst);
    al_set_target_bitmap(target);
}

ScopedDrawingTarget::~ScopedDrawingTarget() {
    al_set_target_bitmap(previousTarget);
    al_set_separate_blender(op, src, dst, alphaOp, alphaSrc, alphaDst);
}

}  // namespace drawing
