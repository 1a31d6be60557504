#pragma once

#include <allegro5/allegro.h>

// For tests only: built with VOLLEY_RUNTIME_FAULTS, the runtime leaves out one
// thing of each frame, named by the variable VOLLEY_RUNTIME_LEAVE_OUT, so that
// a test can see its frame comparison catch it: "score", "word", "ball",
// "net", "left-player" or "right-player". Without that build it draws all.
namespace runtime {

enum class DrawKind { Bitmap, RotatedBitmap, Text };

#ifdef VOLLEY_RUNTIME_FAULTS
bool leaveOut(DrawKind kind, ALLEGRO_BITMAP* bitmap, const ALLEGRO_COLOR& tint);
#else
inline bool leaveOut(DrawKind, ALLEGRO_BITMAP*, const ALLEGRO_COLOR&) { return false; }
#endif

}  // namespace runtime
