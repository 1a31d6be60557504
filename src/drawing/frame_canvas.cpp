/*
 * Keeps the frame canvas as a file-level pointer, set by createFrameCanvas and cleared by
 * CanvasDeleter, so frameCanvas reads null once the canvas is gone.
 */
#include "drawing/frame_canvas.h"

#include <cstdio>
#include <cstdlib>

#include "core/court.h"

namespace drawing {
namespace {

ALLEGRO_BITMAP* canvas = nullptr;

}  // namespace

void CanvasDeleter::operator()(ALLEGRO_BITMAP* frame) const {
    if (canvas == frame) canvas = nullptr;
    // The target is released first if it is this bitmap, so it never points at a destroyed one.
    if (al_get_target_bitmap() == frame) al_set_target_bitmap(nullptr);
    al_destroy_bitmap(frame);
}

CanvasPtr createFrameCanvas() {
    CanvasPtr frame(al_create_bitmap(kCourtWidth, kCourtHeight));
    if (!frame) return frame;
    canvas = frame.get();
    al_set_target_bitmap(canvas);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    return frame;
}

ALLEGRO_BITMAP* frameCanvas() { return canvas; }

void targetFrameCanvas() { al_set_target_bitmap(canvas); }

void requireFrameCanvas(const char* who) {
    if (canvas) return;
    std::fprintf(stderr, "%s needs the frame canvas: create it (drawing::createFrameCanvas) first\n",
                 who);
    std::abort();
}

}  // namespace drawing
