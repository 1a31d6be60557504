#include "app/window.h"

#include "core/court.h"
#include "drawing/frame_canvas.h"
#include "drawing/target_scope.h"

namespace {

const char* const kWindowTitle = "Volley";

}  // namespace

ALLEGRO_DISPLAY* openGameWindow() {
    // A flip that waits for a 60 Hz monitor would let only half the ticks through.
    al_set_new_display_option(ALLEGRO_VSYNC, 2, ALLEGRO_SUGGEST);
    ALLEGRO_DISPLAY* display = al_create_display(kCourtWidth, kCourtHeight);
    if (display) al_set_window_title(display, kWindowTitle);
    return display;
}

// The frame is never cleared, but a back buffer's pixels are undefined after a
// flip: frames are painted on the frame canvas and copied over at every tick.
void presentFrame(ALLEGRO_DISPLAY* display) {
    drawing::ScopedDrawingTarget onScreen(al_get_backbuffer(display));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);  // a plain copy
    al_draw_bitmap(drawing::frameCanvas(), 0.0f, 0.0f, 0);
    al_flip_display();
}
