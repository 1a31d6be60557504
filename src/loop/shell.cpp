#include "loop/shell.h"

#include "devices/joysticks.h"
#include "devices/window.h"

Shell::Shell(Stage& stage, Present present)
    : stage(stage),
      present(present),
      // Only the keyboard's own codes are asked of it: the world also asks
      // after the away codes above them, which no keyboard holds.
      keyboardDown([this](int code) { return code < ALLEGRO_KEY_MAX && al_key_down(&keyboard, code); }),
      keyDown(keyboardOrPads(keyboardDown, pads)) {}

void Shell::startTicks() {
    clock = TickClock(al_get_time());
    nextPumps.reset();
}

// Every event but the timer's.
Shell::Next Shell::handleOther(const ALLEGRO_EVENT& event) {
    switch (event.type) {
        case ALLEGRO_EVENT_DISPLAY_CLOSE:
            return Next::Quit;
        case ALLEGRO_EVENT_DISPLAY_RESIZE:
            al_acknowledge_resize(stage.display);
            break;
        case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
            pads.seat(connectedPads());
            break;
        default:
            break;
    }
    return Next::Continue;
}

// Drops the ticks waiting in the queue, but not what else waits there.
Shell::Next Shell::dropWaitingTicks(ALLEGRO_EVENT_QUEUE* queue) {
    ALLEGRO_EVENT event;
    while (al_get_next_event(queue, &event)) {
        if (event.type != ALLEGRO_EVENT_TIMER && handleOther(event) == Next::Quit) return Next::Quit;
    }
    return Next::Continue;
}

// Every timer event is one whole tick, never merged with another, and dt is
// the spacing of the events' timestamps; only ticks left waiting while the
// process did not run (or could not keep up) are dropped.
Shell::Next Shell::handle(ALLEGRO_EVENT_QUEUE* queue, const ALLEGRO_EVENT& event) {
    if (event.type != ALLEGRO_EVENT_TIMER) return handleOther(event);
    double dt = 0.0;
    const double now = al_get_time();
    switch (clock.take(event.any.timestamp, now, dt)) {
        case TickClock::Use::DropWaiting:
            return dropWaitingTicks(queue);
        case TickClock::Use::Resync:
            return Next::Continue;
        case TickClock::Use::RunTick:
            break;
    }
    return runOneTick(dt, now);
}

Shell::Next Shell::runOneTick(double dt, double now) {
    al_get_keyboard_state(&keyboard);
    pads.sample(readPad);
    dt = playing->tickSeconds(dt);
    if (playing->tick(*stage.scenery, keyDown, dt, now) == TickEnd::Quit) return Next::Quit;
    const double paintStart = paintTimes ? al_get_time() : 0.0;
    stage.scenery->draw(playing->world(), dt);
    if (paintTimes) paintTimes(al_get_time() - paintStart);
    tickedThisPump = true;
    if (present == Present::AfterEachTick) presentNow();
    if (fullScreenKeys.pressed(keyboardDown)) fullScreen = switchFullScreen(stage.display, fullScreen);
    return Next::Continue;
}

Shell::Next Shell::pump(ALLEGRO_EVENT_QUEUE* queue, double until) {
    tickedThisPump = false;
    for (;;) {
        ALLEGRO_EVENT event;
        if (nextPumps) {
            event = *nextPumps;
            nextPumps.reset();
        } else if (!al_get_next_event(queue, &event)) {
            break;
        }
        if (event.any.timestamp > until) {
            nextPumps = event;
            break;
        }
        if (handle(queue, event) == Next::Quit) return Next::Quit;
    }
    if (tickedThisPump && present == Present::OncePerPump) presentNow();
    return Next::Continue;
}

void Shell::presentNow() {
    presentFrame(stage.display, [this](const FrameFit& court) { playing->drawOver(court); });
}

void Shell::takeInPads(ALLEGRO_EVENT_QUEUE* padEvents) {
    ALLEGRO_EVENT event;
    if (!padEvents || !al_get_next_event(padEvents, &event)) return;
    al_flush_event_queue(padEvents);  // whatever else waits says the same
    if (event.type == ALLEGRO_EVENT_JOYSTICK_CONFIGURATION) pads.seat(connectedPads());
}
