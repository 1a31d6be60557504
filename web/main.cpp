// The game in a web page. The page calls in at each of its animation frames:
// every timer event raised since the last call is one tick, as in the desktop
// game's loop, and the frame is shown once per call. Escape ends the game as
// on the desktop; the page may then start a fresh one. Gamepads play as on
// the desktop, through the browser's.
#include <cstdint>
#include <memory>

#include <allegro5/allegro.h>
#include <emscripten.h>

#include "app/gamepads.h"
#include "app/joysticks.h"
#include "app/startup.h"
#include "app/tick.h"
#include "app/tick_clock.h"
#include "app/window.h"
#include "drawing/drawing_state.h"
#include "drawing/frame_canvas.h"
#include "page_timer.h"

namespace {

const char* const kProgram = "volley";

// How long the frames of the last ticks took to paint, in seconds, for the
// benchmark: the newest at (count - 1) % kKept.
struct PaintTimes {
    static constexpr int kKept = 8192;
    double seconds[kKept] = {};
    int64_t count = 0;  // ticks painted since the page opened

    void add(double value) { seconds[count++ % kKept] = value; }
};

// What lives from one call of the page to the next. The display lasts as long
// as the page; each game gets a fresh world and canvas, and starts the timer.
struct Page {
    Stage stage;
    PageTimer timer;
    TickClock clock{0.0};
    KeyList keyList;
    ALLEGRO_KEYBOARD_STATE keyboard{};
    // Pads plugged in or unplugged are announced on this queue.
    ALLEGRO_EVENT_QUEUE* padEvents = nullptr;
    Gamepads pads;
    PaintTimes paintTimes;
};

// The page calls in between frames, so no loop of ours can hold this on its
// stack.
std::unique_ptr<Page> page;

bool openPage() {
    auto opened = std::make_unique<Page>();
    if (!startLibrary(Screen::Window, kProgram) || !openStage(Screen::Window, kProgram, opened->stage)) {
        return false;
    }
    // Without gamepads the keyboard plays on alone.
    opened->padEvents = al_create_event_queue();
    if (opened->padEvents && startGamepads(opened->padEvents, kProgram)) {
        opened->pads.seat(connectedPads());
    }
    page = std::move(opened);
    return true;
}

// Ticks are measured from now: the periods that passed before are not played.
void startTicks() {
    page->timer.start();
    page->clock = TickClock(al_get_time());
}

// A game before it replaces the canvas it was painted on, and a fresh black
// canvas for the next.
bool clearStage(Stage& stage) {
    if (!stage.game) return true;
    stage.game.reset();
    stage.canvas = drawing::createFrameCanvas();
    if (stage.canvas) return true;
    reportStartupFailure(kProgram, "create the 1024 x 600 frame canvas");
    return false;
}

// Seats the pads again when one has been plugged in or unplugged. The
// browser is looked at once a frame: asking for events until none is left
// would never end with a browser whose pads change at every look.
void takeInPads() {
    if (!page->padEvents) return;
    ALLEGRO_EVENT event;
    const bool changed =
        al_get_next_event(page->padEvents, &event) && event.type == ALLEGRO_EVENT_JOYSTICK_CONFIGURATION;
    al_flush_event_queue(page->padEvents);
    if (changed) page->pads.seat(connectedPads());
}

}  // namespace

extern "C" {

// Starts a fresh game; the first call opens the display and the timer. Returns
// 0 when the game cannot start: the reason is on standard error, which the
// page shows in its console.
EMSCRIPTEN_KEEPALIVE int volley_new_game() {
    if (!page && !openPage()) return 0;
    if (!clearStage(page->stage) || !buildWorld(kProgram, page->stage)) return 0;
    drawing::setOpaqueWhite();
    startTicks();
    presentFrame(page->stage.display);
    return 1;
}

// A hidden page runs no ticks: the timer stops, and starts afresh when the
// page shows again, so play goes on where it was.
EMSCRIPTEN_KEEPALIVE void volley_pause() {
    if (page) page->timer.stop();
}

EMSCRIPTEN_KEEPALIVE void volley_resume() {
    if (page && page->stage.game) startTicks();
}

// Runs the tick of every timer event waiting, then shows the frame.
// Returns 0 once Escape has ended the game (the world is torn down), 1 while it
// plays.
EMSCRIPTEN_KEEPALIVE int volley_frame() {
    if (!page || !page->stage.game) return 0;
    Game& game = *page->stage.game;
    const KeyDown keyboardDown = [](int code) { return al_key_down(&page->keyboard, code); };
    const KeyDown keyDown = keyboardOrPads(keyboardDown, page->pads);
    takeInPads();
    PageTimer& timer = page->timer;
    bool ticked = false;
    double stamp = 0.0;
    while (timer.take(stamp)) {
        double dt = 0.0;
        if (!page->clock.tickOf(stamp, al_get_time(), dt, [&timer] { timer.dropWaiting(); })) continue;
        al_get_keyboard_state(&page->keyboard);
        page->pads.sample(readPad);
        if (runTick(game, page->keyList, keyDown, dt, FramePainting::Skip) == TickEnd::Quit) {
            timer.stop();
            page->stage.game.reset();
            return 0;
        }
        // The tick's frame is painted here rather than by runTick, to be timed.
        const double paintStart = al_get_time();
        game.draw(dt);
        page->paintTimes.add(al_get_time() - paintStart);
        ticked = true;
    }
    if (ticked) presentFrame(page->stage.display);
    return 1;
}

// For the page's description of the court, side 0 being the left and 1 the
// right: the side's score, and 1 while the computer plays it. Both give -1
// when no game plays or there is no such side.
EMSCRIPTEN_KEEPALIVE int volley_score(int side) {
    if (!page || !page->stage.game || side < 0 || side > 1) return -1;
    return page->stage.game->players[static_cast<size_t>(side)]->score;
}

EMSCRIPTEN_KEEPALIVE int volley_computer_plays(int side) {
    if (!page || !page->stage.game || side < 0 || side > 1) return -1;
    const Game& game = *page->stage.game;
    return (side == 0 ? game.leftComputer : game.rightComputer) ? 1 : 0;
}

// The paint times kept (PaintTimes), for the benchmark; null before the page
// opened.
EMSCRIPTEN_KEEPALIVE const PaintTimes* volley_paint_times() { return page ? &page->paintTimes : nullptr; }

}  // extern "C"
