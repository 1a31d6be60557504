#pragma once

#include <memory>

#include <allegro5/allegro.h>

// The bitmap frames are painted on. The frame is never cleared, but a display's
// back buffer loses its pixels at a flip, so frames go to this canvas, which
// keeps them from tick to tick and is copied to the window at every tick.
namespace drawing {

// Lets go of the canvas, and of its place as the frame canvas.
struct CanvasDeleter {
    void operator()(ALLEGRO_BITMAP* canvas) const;
};
using CanvasPtr = std::unique_ptr<ALLEGRO_BITMAP, CanvasDeleter>;

// A black 1024 x 600 canvas, of the kind the new-bitmap flags ask for, made
// the frame canvas and the drawing target. Null if it cannot be made.
CanvasPtr createFrameCanvas();

ALLEGRO_BITMAP* frameCanvas();  // null while there is none
void targetFrameCanvas();

// Stops the program, naming `who`, when there is no frame canvas to paint on.
void requireFrameCanvas(const char* who);

}  // namespace drawing
