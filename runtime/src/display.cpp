#include <allegro5/allegro.h>

#include <cstring>
#include <memory>
#include <new>

#include "bitmap.h"
#include "events.h"
#include "platform/platform.h"
#include "state.h"

struct ALLEGRO_DISPLAY {
    std::unique_ptr<ALLEGRO_BITMAP> backBuffer;
    int flags = 0;
    ALLEGRO_EVENT_SOURCE events;
};

void al_set_new_display_option(int, int, int) {}

void al_set_new_display_flags(int flags) { runtime::state().display.newFlags = flags; }

// One display at a time; it lives until the process ends.
ALLEGRO_DISPLAY* al_create_display(int width, int height) {
    runtime::RuntimeState::Display& displays = runtime::state().display;
    if (displays.current || !runtime::platform::openScreen(width, height)) return nullptr;
    std::unique_ptr<ALLEGRO_DISPLAY> display(new (std::nothrow) ALLEGRO_DISPLAY);
    if (!display) return nullptr;
    display->backBuffer.reset(runtime::newBitmap(width, height));
    if (!display->backBuffer) return nullptr;
    display->flags = displays.newFlags;
    if ((display->flags & ALLEGRO_FULLSCREEN_WINDOW) && !runtime::platform::setFullScreen(true)) {
        display->flags &= ~ALLEGRO_FULLSCREEN_WINDOW;
    }
    displays.current = display.release();
    al_set_target_bitmap(displays.current->backBuffer.get());
    return displays.current;
}

void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title) {
    if (display && title) runtime::platform::setScreenTitle(title);
}

int al_get_display_width(ALLEGRO_DISPLAY* display) { return display ? display->backBuffer->width : 0; }

int al_get_display_height(ALLEGRO_DISPLAY* display) { return display ? display->backBuffer->height : 0; }

bool al_set_display_flag(ALLEGRO_DISPLAY* display, int flag, bool onoff) {
    if (!display || flag != ALLEGRO_FULLSCREEN_WINDOW) return false;
    if (!runtime::platform::setFullScreen(onoff)) return false;
    display->flags = onoff ? display->flags | flag : display->flags & ~flag;
    return true;
}

// The back buffer keeps the size the display was made with: the platform
// scales what it shows, and no platform sends resize events.
bool al_acknowledge_resize(ALLEGRO_DISPLAY* display) { return display != nullptr; }

ALLEGRO_EVENT_SOURCE* al_get_display_event_source(ALLEGRO_DISPLAY* display) {
    return display ? &display->events : nullptr;
}

ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display) {
    return display ? display->backBuffer.get() : nullptr;
}

void al_flip_display() {
    const ALLEGRO_DISPLAY* display = runtime::state().display.current;
    if (!display) return;
    // A screen shows no translucency (platform.h): the alpha bytes a laying
    // still owes the frame (SettledSpans) need not be written for it.
    const ALLEGRO_BITMAP* frame = display->backBuffer.get();
    runtime::platform::showFrame(frame->pixels.data(), frame->width, frame->height, frame->width * 4);
}
