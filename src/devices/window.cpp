#include "devices/window.h"

#include "core/court.h"
#include "devices/full_screen.h"
#include "drawing/frame_canvas.h"
#include "drawing/target_scope.h"

namespace {

const char* const kWindowTitle = "Volley";

}  // namespace

ALLEGRO_DISPLAY* openGameWindow() {
    // A flip that waits for a 60 Hz monitor would let only half the ticks through.
    al_set_new_display_option(ALLEGRO_VSYNC, 2, ALLEGRO_SUGGEST);
    al_set_new_display_flags(ALLEGRO_WINDOWED | ALLEGRO_RESIZABLE);
    ALLEGRO_DISPLAY* display = al_create_display(kCourtWidth, kCourtHeight);
    if (display) al_set_window_title(display, kWindowTitle);
    return display;
}

bool switchFullScreen(ALLEGRO_DISPLAY* display, bool fullScreen) {
    const bool wanted = !fullScreen;
    return al_set_display_flag(display, ALLEGRO_FULLSCREEN_WINDOW, wanted) ? wanted : fullScreen;
}

// The frame is never cleared, but a back buffer's pixels are undefined after a
// flip: frames are painted on the frame canvas and copied over at every tick.
// At the court's own size that is one plain copy, as cheap as presenting gets.
void presentFrame(ALLEGRO_DISPLAY* display, const DrawOver& drawOver) {
    drawing::ScopedDrawingTarget onScreen(al_get_backbuffer(display));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);  // a plain copy
    const int width = al_get_display_width(display);
    const int height = al_get_display_height(display);
    const bool courtSize = width == kCourtWidth && height == kCourtHeight;
    const FrameFit fit = courtSize ? FrameFit{0, 0, kCourtWidth, kCourtHeight} : fitFrame(width, height);
    if (courtSize) {
        al_draw_bitmap(drawing::frameCanvas(), 0.0f, 0.0f, 0);
    } else {
        al_clear_to_color(al_map_rgb(0, 0, 0));
        al_draw_scaled_bitmap(drawing::frameCanvas(), 0.0f, 0.0f, kCourtWidth, kCourtHeight, fit.x,
                              fit.y, fit.width, fit.height, 0);
    }
    if (drawOver) {
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
        drawOver(fit);
    }
    al_flip_display();
}
