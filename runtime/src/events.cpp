#include "events.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <new>

// Timers need no thread: a queue asked for its next event looks at the clock
// and hands out the first tick that has come due, stamped with the time it
// was due, so ticks keep their spacing however late they are asked for.
// Other events wait on the queue in the order they came, and a tick and an
// event come out in the order of their stamps.
struct ALLEGRO_TIMER {
    ALLEGRO_EVENT_SOURCE source;
    double period = 0.0;
    bool started = false;
    double startTime = 0.0;
    int64_t count = 0;  // ticks handed out or dropped

    double nextDue() const { return startTime + static_cast<double>(count + 1) * period; }
};

struct ALLEGRO_EVENT_QUEUE {
    std::vector<ALLEGRO_EVENT_SOURCE*> sources;
    std::deque<ALLEGRO_EVENT> waiting;
};

namespace runtime {

void emitEvent(ALLEGRO_EVENT_SOURCE& source, ALLEGRO_EVENT event) {
    event.any.timestamp = al_get_time();
    for (ALLEGRO_EVENT_QUEUE* queue : source.queues) queue->waiting.push_back(event);
}

}  // namespace runtime

namespace {

void pollSources(const ALLEGRO_EVENT_QUEUE& queue) {
    for (ALLEGRO_EVENT_SOURCE* source : queue.sources) {
        if (source->poll) source->poll();
    }
}

// The started timer whose next tick is due first, when one is due by `now`.
ALLEGRO_TIMER* earliestDueTimer(const ALLEGRO_EVENT_QUEUE& queue, double now) {
    ALLEGRO_TIMER* earliest = nullptr;
    for (ALLEGRO_EVENT_SOURCE* source : queue.sources) {
        ALLEGRO_TIMER* timer = source->timer;
        if (timer && timer->started && timer->nextDue() <= now &&
            (!earliest || timer->nextDue() < earliest->nextDue())) {
            earliest = timer;
        }
    }
    return earliest;
}

void takeTick(ALLEGRO_TIMER& timer, double now, ALLEGRO_EVENT* event) {
    event->timer.type = ALLEGRO_EVENT_TIMER;
    event->timer.source = &timer.source;
    event->timer.timestamp = timer.nextDue();
    event->timer.count = ++timer.count;
    event->timer.error = now - event->timer.timestamp;
}

}  // namespace

ALLEGRO_TIMER* al_create_timer(double speed_secs) {
    if (!(speed_secs > 0.0)) return nullptr;
    ALLEGRO_TIMER* timer = new (std::nothrow) ALLEGRO_TIMER;
    if (!timer) return nullptr;
    timer->period = speed_secs;
    timer->source.timer = timer;
    return timer;
}

void al_start_timer(ALLEGRO_TIMER* timer) {
    if (!timer || timer->started) return;
    timer->started = true;
    timer->startTime = al_get_time();
    timer->count = 0;
}

// A stopped timer raises no more ticks; started again, it counts afresh from then.
void al_stop_timer(ALLEGRO_TIMER* timer) {
    if (timer) timer->started = false;
}

ALLEGRO_EVENT_SOURCE* al_get_timer_event_source(ALLEGRO_TIMER* timer) { return &timer->source; }

ALLEGRO_EVENT_QUEUE* al_create_event_queue() { return new (std::nothrow) ALLEGRO_EVENT_QUEUE; }

void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    if (!queue || !source) return;
    if (std::find(queue->sources.begin(), queue->sources.end(), source) != queue->sources.end()) return;
    queue->sources.push_back(source);
    source->queues.push_back(queue);
}

bool al_get_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* event) {
    pollSources(*queue);
    const double now = al_get_time();
    ALLEGRO_TIMER* timer = earliestDueTimer(*queue, now);
    const bool eventFirst =
        !queue->waiting.empty() && (!timer || queue->waiting.front().any.timestamp < timer->nextDue());
    if (eventFirst) {
        *event = queue->waiting.front();
        queue->waiting.pop_front();
        return true;
    }
    if (!timer) return false;
    takeTick(*timer, now, event);
    return true;
}

void al_flush_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    queue->waiting.clear();
    const double now = al_get_time();
    for (ALLEGRO_EVENT_SOURCE* source : queue->sources) {
        ALLEGRO_TIMER* timer = source->timer;
        if (!timer || !timer->started) continue;
        const double due = std::floor((now - timer->startTime) / timer->period);
        timer->count = std::max(timer->count, static_cast<int64_t>(due));
    }
}
