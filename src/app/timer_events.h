#pragma once

#include <allegro5/allegro.h>

#include "app/tick_clock.h"

// The tick a timer event gives, by TickClock's rule: true with its dt, or
// false when the event runs no tick. An event left waiting too long empties
// the queue of every event that waits with it.
bool tickOfEvent(TickClock& clock, ALLEGRO_EVENT_QUEUE* queue, const ALLEGRO_EVENT& event, double& dt);
