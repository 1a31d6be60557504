// The game in a web page. The page calls in at each of its animation frames:
// the shell (app/shell.h) runs a tick for every event the 120 Hz timer raised
// since the last call, as the desktop game's loop does, and the frame is shown
// once per call. Escape ends the game as on the desktop; the page may then
// start a fresh one. Gamepads play as on the desktop, through the browser's.
#include <cstdint>
#include <memory>

#include <allegro5/allegro.h>
#include <emscripten.h>

#include "app/joysticks.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/window.h"
#include "core/tick_rate.h"
#include "drawing/drawing_state.h"
#include "drawing/frame_canvas.h"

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

// What lives from one call of the page to the next. The display and the timer
// last as long as the page; each game gets a fresh world and canvas, and
// starts the timer again.
struct Page {
    Stage stage;
    Shell shell{stage, Shell::Present::OncePerPump};
    ALLEGRO_TIMER* timer = nullptr;
    ALLEGRO_EVENT_QUEUE* ticks = nullptr;      // the timer's events
    ALLEGRO_EVENT_QUEUE* padEvents = nullptr;  // pads plugged in or unplugged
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
    opened->timer = al_create_timer(kTickSeconds);
    opened->ticks = al_create_event_queue();
    if (!opened->timer || !opened->ticks) {
        reportStartupFailure(kProgram, "create the 120 Hz timer and its queue");
        return false;
    }
    al_register_event_source(opened->ticks, al_get_timer_event_source(opened->timer));
    // Without gamepads the keyboard plays on alone.
    opened->padEvents = al_create_event_queue();
    if (opened->padEvents && startGamepads(opened->padEvents, kProgram)) {
        opened->shell.pads.seat(connectedPads());
    }
    PaintTimes* paintTimes = &opened->paintTimes;
    opened->shell.paintTimes = [paintTimes](double seconds) { paintTimes->add(seconds); };
    page = std::move(opened);
    return true;
}

// Ticks are measured from now: the periods that passed before are not played.
void startTicks() {
    al_stop_timer(page->timer);
    al_start_timer(page->timer);
    page->shell.startTicks();
}

// A game before it replaces the canvas it was painted on, and a fresh black
// canvas for the next.
bool clearStage(Stage& stage) {
    if (!stage.game) return true;
    stage.game.reset();
    stage.scenery.reset();
    stage.canvas = drawing::createFrameCanvas();
    if (stage.canvas) return true;
    reportStartupFailure(kProgram, "create the 1024 x 600 frame canvas");
    return false;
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
    if (page) al_stop_timer(page->timer);
}

EMSCRIPTEN_KEEPALIVE void volley_resume() {
    if (page && page->stage.game) startTicks();
}

// Runs the tick of every timer event raised since the last call, then shows
// the frame. Returns 0 once Escape has ended the game (the world is torn
// down), 1 while it plays.
EMSCRIPTEN_KEEPALIVE int volley_frame() {
    if (!page || !page->stage.game) return 0;
    page->shell.takeInPads(page->padEvents);
    if (page->shell.pump(page->ticks, al_get_time()) == Shell::Next::Quit) {
        al_stop_timer(page->timer);
        page->stage.game.reset();
        return 0;
    }
    return 1;
}

// For the page's description of the court, side 0 being the left and 1 the
// right: the side's score, and 1 while the computer plays it. Both give -1
// when no game plays or there is no such side.
EMSCRIPTEN_KEEPALIVE int volley_score(int side) {
    if (!page || !page->stage.game || side < 0 || side > 1) return -1;
    return page->stage.game->players[static_cast<size_t>(side)].score;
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
