#pragma once

#include "core/tick_rate.h"

// Turns timer events into ticks. A tick's dt is the spacing of two events'
// timestamps, so a window that falls a little behind still plays every tick
// whole. An event more than kLargestLag behind the clock means the process
// did not run for a while (stopped, suspended) or cannot keep up: the waiting
// events are dropped and the next event only gives the time to measure the
// following tick from, so that time the game did not run is not played and no
// tick is longer than the timer's spacing.
class TickClock {
public:
    static constexpr double kLargestLag = kMostBehindSeconds;

    enum class Use {
        RunTick,      // run a tick of length dt
        DropWaiting,  // empty the queue; this event runs no tick
        Resync,       // this event runs no tick, but the next one measures from it
    };

    explicit TickClock(double startTime);  // the clock read right after the timer started

    // What to do with an event stamped eventTime, the clock reading now.
    Use take(double eventTime, double now, double& dt);

    double previousTickTime;
    bool resyncing = false;  // the waiting events were dropped
};
