#include "app/window.h"

#include "render/drawing_state.h"
#include "world/court.h"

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

ALLEGRO_BITMAP* createFrameCanvas() {
    ALLEGRO_BITMAP* canvas = al_create_bitmap(kCourtWidth, kCourtHeight);
    if (!canvas) return nullptr;
    al_set_target_bitmap(canvas);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    drawing::setFrameCanvas(canvas);
    return canvas;
}

void presentFrame(ALLEGRO_DISPLAY* display) {
    al_set_target_backbuffer(display);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);  // a plain copy
    al_draw_bitmap(drawing::frameCanvas(), 0.0f, 0.0f, 0);
    al_flip_display();
    drawing::setOpaqueWhite();
    drawing::targetFrameCanvas();
}
