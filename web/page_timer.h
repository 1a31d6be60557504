#pragma once

#include <cstdint>
#include <deque>

// The page's 120 Hz timer. As the library's timer does on the desktop, it
// raises an event when each period comes due, stamped a little after its due
// time (at most half a millisecond, the clock's reading says how much); the
// page's animation frames then take the waiting events, one tick each. The
// stamps keep a timer's small irregularity: ticks stamped at the exact due
// times would all be the same length, and the game counts on tick lengths
// that vary a little (its freeze countdown must pass below zero to unlock the
// computer switches, and key 3 takes a new colour from each tick's length).
class PageTimer {
public:
    PageTimer() = default;
    PageTimer(const PageTimer&) = delete;
    PageTimer& operator=(const PageTimer&) = delete;
    ~PageTimer() { stop(); }

    // Starts afresh: the first event comes one period from now.
    void start();
    void stop();

    // The oldest waiting event's stamp; false when none waits.
    bool take(double& stamp);
    // Empties the queue, as a flushed event queue is, and skips the periods
    // that have already come due.
    void dropWaiting();

private:
    static void raise(void* timer);
    void scheduleNext();
    double dueTime(int64_t event) const;

    double startTime_ = 0.0;
    int64_t raised_ = 0;  // events raised or skipped since the start
    long pending_ = 0;    // the browser's id of the next raise, 0 when stopped
    std::deque<double> waiting_;
};
