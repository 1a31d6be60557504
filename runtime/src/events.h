#pragma once

#include <vector>

#include <allegro5/allegro.h>

// An event source: a timer's, whose ticks the queue works out from the clock
// when asked, or one that emits events (a display's, the joysticks'). A
// source that watches the platform has a poll, run each time a queue it is
// registered on is asked for an event.
struct ALLEGRO_EVENT_SOURCE {
    ALLEGRO_TIMER* timer = nullptr;
    void (*poll)() = nullptr;
    std::vector<ALLEGRO_EVENT_QUEUE*> queues;
};

namespace runtime {

// Stamps the event with the time now and puts it on every queue the source is
// registered on.
void emitEvent(ALLEGRO_EVENT_SOURCE& source, ALLEGRO_EVENT event);

}  // namespace runtime
