/*
 * Turns a timer event into a tick decision: TickClock judges the event's timestamp against the
 * current time, and only RunTick returns true.
 */
#include "app/timer_events.h"

bool tickOfEvent(TickClock& clock, ALLEGRO_EVENT_QUEUE* queue, const ALLEGRO_EVENT& event, double& dt) {
    switch (clock.take(event.any.timestamp, al_get_time(), dt)) {
        case TickClock::Use::DropWaiting:
            // This drops the whole waiting backlog, not just this event.
            al_flush_event_queue(queue);
            return false;
        case TickClock::Use::Resync:
            return false;
        case TickClock::Use::RunTick:
            break;
    }
    return true;
}
