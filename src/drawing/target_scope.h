#pragma once

#include <allegro5/allegro.h>

namespace drawing {

// Makes a bitmap the drawing target for the life of the scope, then puts back
// the target and the blender that were in force before it.
class ScopedDrawingTarget {
public:
    explicit ScopedDrawingTarget(ALLEGRO_BITMAP* target);
    ~ScopedDrawingTarget();
    ScopedDrawingTarget(const ScopedDrawingTarget&) = delete;
    ScopedDrawingTarget& operator=(const ScopedDrawingTarget&) = delete;

private:
    ALLEGRO_BITMAP* previousTarget;
    int op, src, dst, alphaOp, alphaSrc, alphaDst;
};

}  // namespace drawing
