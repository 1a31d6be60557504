#pragma once

#include <allegro5/allegro.h>

namespace runtime {

// Lays the picture's texels from (fromX, fromY), width x height, over the
// target from (left, top), under a grey tint with the blender of the moment:
// what it does to each pixel is the float blend's, exactly (OpaqueMix), and
// spans of the target that the same laying has left as they are, with
// nothing drawn into them since, are passed over (SettledSpans).
void layUnderGreyTint(ALLEGRO_BITMAP* picture, const ALLEGRO_COLOR& tint, ALLEGRO_BITMAP* target, int left,
                      int top, int fromX, int fromY, int width, int height);

}  // namespace runtime
