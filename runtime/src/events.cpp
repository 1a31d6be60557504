#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// Timers need no thread: a queue asked for its next event looks at the clock
// and hands out the first tick that has come due, stamped with the time it
// was due, so ticks keep their spacing however late they are asked for.
struct ALLEGRO_EVENT_SOURCE {};

struct ALLEGRO_TIMER {
    ALLEGRO_EVENT_SOURCE source;
    double period = 0.0;
    bool started = false;
    double startTime = 0.0;
    int64_t count = 0;  // ticks handed out or dropped

    double nextDue() const { return startTime + static_cast<double>(count + 1) * period; }
};

struct ALLEGRO_EVENT_QUEUE {
    std::vector<ALLEGRO_TIMER*> timers;
};

ALLEGRO_TIMER* al_create_timer(double speed_secs) {
    if (!(speed_secs > 0.0)) return nullptr;
    ALLEGRO_TIMER* timer = new (std::nothrow) ALLEGRO_TIMER;
    if (timer) timer->period = speed_secs;
    return timer;
}

void al_start_timer(ALLEGRO_TIMER* timer) {
    if (!timer || timer->started) return;
    timer->started = true;
    timer->startTime = al_get_time();
    timer->count = 0;
}

ALLEGRO_EVENT_SOURCE* al_get_timer_event_source(ALLEGRO_TIMER* timer) { return &timer->source; }

ALLEGRO_EVENT_QUEUE* al_create_event_queue() { return new (std::nothrow) ALLEGRO_EVENT_QUEUE; }

// Timers are the only sources there are.
void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    ALLEGRO_TIMER* timer = reinterpret_cast<ALLEGRO_TIMER*>(source);
    if (std::find(queue->timers.begin(), queue->timers.end(), timer) == queue->timers.end()) {
        queue->timers.push_back(timer);
    }
}

bool al_get_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* event) {
    const double now = al_get_time();
    ALLEGRO_TIMER* earliest = nullptr;
    for (ALLEGRO_TIMER* timer : queue->timers) {
        if (timer->started && timer->nextDue() <= now &&
            (!earliest || timer->nextDue() < earliest->nextDue())) {
            earliest = timer;
        }
    }
    if (!earliest) return false;
    event->timer.type = ALLEGRO_EVENT_TIMER;
    event->timer.source = &earliest->source;
    event->timer.timestamp = earliest->nextDue();
    event->timer.count = ++earliest->count;
    event->timer.error = now - event->timer.timestamp;
    return true;
}

void al_flush_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    const double now = al_get_time();
    for (ALLEGRO_TIMER* timer : queue->timers) {
        if (!timer->started) continue;
        const double due = std::floor((now - timer->startTime) / timer->period);
        timer->count = std::max(timer->count, static_cast<int64_t>(due));
    }
}
