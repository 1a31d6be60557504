// The game's entry point: start-up, the 120 Hz loop and shutdown.
#include <cstdio>
#include <cstdlib>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include "app/data_check.h"
#include "app/tick.h"
#include "app/window.h"
#include "render/drawing_state.h"
#include "world/court.h"
#include "world/game.h"

namespace {

const char* const kProgram = "volley";

int failStartup(const char* what) {
    std::fprintf(stderr, "%s: %s\n", kProgram, what);
    return EXIT_FAILURE;
}

bool startLibrary() {
    return al_install_system(ALLEGRO_VERSION_INT, atexit) && al_init_image_addon() &&
           al_init_primitives_addon();
}

// Runs ticks until Escape. Every timer event is one whole tick; none is
// skipped or merged, and dt is the spacing of the events' timestamps.
void runLoop(Game& game, ALLEGRO_DISPLAY* display, ALLEGRO_EVENT_QUEUE* queue,
             double previousTickTime) {
    KeyList keyList;
    ALLEGRO_KEYBOARD_STATE keyboard;
    const KeyDown keyDown = [&keyboard](int code) { return al_key_down(&keyboard, code); };
    for (;;) {
        ALLEGRO_EVENT event;
        if (!al_get_next_event(queue, &event)) {
            al_rest(0.0);
            continue;
        }
        const double tickTime = event.any.timestamp;
        al_get_keyboard_state(&keyboard);
        if (runTick(game, keyList, keyDown, tickTime - previousTickTime) == TickEnd::Quit) return;
        presentFrame(display);
        previousTickTime = tickTime;
        al_rest(0.0);
    }
}

}  // namespace

int main() {
    if (!startLibrary()) return failStartup("cannot start the Allegro library");
    if (!al_install_keyboard()) return failStartup("cannot open the keyboard");
    if (!al_init_font_addon() || !al_init_ttf_addon()) {
        return failStartup("cannot start Allegro's font add-ons");
    }
    ALLEGRO_DISPLAY* display = openGameWindow();
    if (!display) {
        return failStartup("cannot open a 1024 x 600 window (is an X display running and DISPLAY set?)");
    }
    if (!drawing::createFrameCanvas()) return failStartup("cannot create the 1024 x 600 frame canvas");
    ALLEGRO_TIMER* timer = al_create_timer(kTickSeconds);
    if (!timer) return failStartup("cannot create the 120 Hz timer");

    Game game;
    if (!reportMissingDataFiles(game, kProgram)) return EXIT_FAILURE;

    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    if (!queue) return failStartup("cannot create the event queue");
    al_register_event_source(queue, al_get_timer_event_source(timer));
    al_start_timer(timer);
    const double startTime = al_get_time();
    drawing::setOpaqueWhite();

    runLoop(game, display, queue, startTime);
    // The library's exit handler releases the display, the timer and the queue.
    return EXIT_SUCCESS;
}
