#include <allegro5/allegro.h>

#include <cstring>
#include <memory>
#include <new>

#include "bitmap.h"
#include "platform/platform.h"
#include "state.h"

struct ALLEGRO_DISPLAY {
    std::unique_ptr<ALLEGRO_BITMAP> backBuffer;
};

namespace {

ALLEGRO_DISPLAY* currentDisplay = nullptr;

}  // namespace

void al_set_new_display_option(int, int, int) {}

// One display at a time; it lives until the process ends.
ALLEGRO_DISPLAY* al_create_display(int width, int height) {
    if (currentDisplay || !runtime::platform::openScreen(width, height)) return nullptr;
    std::unique_ptr<ALLEGRO_DISPLAY> display(new (std::nothrow) ALLEGRO_DISPLAY);
    if (!display) return nullptr;
    display->backBuffer.reset(runtime::newBitmap(width, height));
    if (!display->backBuffer) return nullptr;
    currentDisplay = display.release();
    al_set_target_bitmap(currentDisplay->backBuffer.get());
    return currentDisplay;
}

void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title) {
    if (display && title) runtime::platform::setScreenTitle(title);
}

ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display) {
    return display ? display->backBuffer.get() : nullptr;
}

void al_flip_display() {
    if (!currentDisplay) return;
    const ALLEGRO_BITMAP* frame = currentDisplay->backBuffer.get();
    runtime::platform::showFrame(frame->pixels.data(), frame->width, frame->height, frame->width * 4);
}
