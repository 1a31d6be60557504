#pragma once

#include <functional>
#include <optional>

#include <allegro5/allegro.h>

#include "devices/full_screen.h"
#include "devices/gamepads.h"
#include "loop/play.h"
#include "startup/startup.h"
#include "tick/tick.h"
#include "tick/tick_clock.h"

// The game's loop, written once for the desktop and the page: each event taken
// from a queue, the timer's made ticks by the TickClock; for a tick, the
// keyboard snapshot, the pads sampled, the shell's tick (tick/tick.h) and its
// frame, the frame presented; the pads seated again when one is plugged in or
// out; the full-screen keys. The desktop hands it every event as it comes and
// presents after each tick; the page lets it take the events raised since
// the last animation frame and presents once per frame in which a tick ran.
// What a tick plays is the local game unless play() hands it an online match.
class Shell {
public:
    enum class Present { AfterEachTick, OncePerPump };
    enum class Next { Continue, Quit };

    Shell(Stage& stage, Present present);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Ticks are measured from now: call it right after the timer starts.
    void startTicks();

    // One event from `queue`: a timer event runs a tick (or drops the ticks
    // waiting in the queue, when the game has fallen too far behind); the
    // window's close button quits, a resize is taken in, a pad plugged in or
    // out is seated. Quit once Escape or the close button ends the game.
    Next handle(ALLEGRO_EVENT_QUEUE* queue, const ALLEGRO_EVENT& event);

    // Handles the events of `queue` raised up to `until`; one raised later
    // waits for the next pump, so a pump ends however long its ticks take.
    Next pump(ALLEGRO_EVENT_QUEUE* queue, double until);

    // From now on the ticks play `source` (which must outlive the shell's use
    // of it) instead of the local game.
    void play(Play& source) { playing = &source; }
    // From now on the ticks play the local game again.
    void playLocally() { playing = &localPlay; }

    // Seats the pads again when `padEvents` tells of a pad plugged in or out.
    // Reads the queue once, however many events wait or keep coming.
    void takeInPads(ALLEGRO_EVENT_QUEUE* padEvents);

    Gamepads pads;
    // When set, told how long each tick's frame took to paint, in seconds.
    std::function<void(double seconds)> paintTimes;

private:
    Next handleOther(const ALLEGRO_EVENT& event);
    Next dropWaitingTicks(ALLEGRO_EVENT_QUEUE* queue);
    Next runOneTick(double dt, double now);
    void presentNow();

    Stage& stage;
    Present present;
    LocalPlay localPlay{stage};
    Play* playing = &localPlay;
    TickClock clock{0.0};
    ALLEGRO_KEYBOARD_STATE keyboard{};
    KeyDown keyboardDown;
    KeyDown keyDown;  // the keyboard's keys or the pads'
    FullScreenKeys fullScreenKeys;
    bool fullScreen = false;
    bool tickedThisPump = false;
    std::optional<ALLEGRO_EVENT> nextPumps;  // taken, but raised after the last pump's end
};
