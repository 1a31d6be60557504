/*
 * Sorts each timer event by how far it lags behind now. An event too late drops the queue and arms
 * a resync, the next timely event only resets the start, and later events measure dt.
 */
#include "tick/tick_clock.h"

TickClock::TickClock(double startTime) : previousTickTime(startTime) {}

TickClock::Use TickClock::take(double eventTime, double now, double& dt) {
    if (now - eventTime > kLargestLag) {
        resyncing = true;
        return Use::DropWaiting;
    }
    if (resyncing) {
        resyncing = false;
        previousTickTime = eventTime;
        return Use::Resync;
    }
    dt = eventTime - previousTickTime;
    previousTickTime = eventTime;
    return Use::RunTick;
}
