#include "page_timer.h"

#include <algorithm>
#include <cmath>

#include <allegro5/allegro.h>
#include <emscripten/eventloop.h>

#include "core/tick_rate.h"

namespace {

const double kMillisecondsPerSecond = 1000.0;
// A desktop timer wakes a fraction of a millisecond after each due time,
// whatever the game is doing; a page's callbacks wait for the game's own work,
// and a stamp that waited with them would make a long tick. So a stamp lies
// within this after its due time, the clock's reading (folded into it) giving
// where: the real irregularity of a timer, never the game's delays.
const double kLargestWakeDelay = 0.0005;  // seconds

}  // namespace

void PageTimer::start() {
    stop();
    waiting_.clear();
    startTime_ = al_get_time();
    raised_ = 0;
    scheduleNext();
}

void PageTimer::stop() {
    if (pending_) emscripten_clear_timeout(pending_);
    pending_ = 0;
}

bool PageTimer::take(double& stamp) {
    if (waiting_.empty()) return false;
    stamp = waiting_.front();
    waiting_.pop_front();
    return true;
}

void PageTimer::dropWaiting() {
    waiting_.clear();
    const auto due = static_cast<int64_t>(std::floor((al_get_time() - startTime_) / kTickSeconds));
    if (due > raised_) {
        raised_ = due;
        stop();
        scheduleNext();
    }
}

double PageTimer::dueTime(int64_t event) const {
    return startTime_ + static_cast<double>(event) * kTickSeconds;
}

// Due times come from the start, so the timer keeps its rate however late
// the browser calls back.
void PageTimer::scheduleNext() {
    const double wait = std::max(0.0, dueTime(raised_ + 1) - al_get_time());
    pending_ = emscripten_set_timeout(&PageTimer::raise, wait * kMillisecondsPerSecond, this);
}

// Raises every period that has come due: one, unless the browser called back
// late. A call a little early (the browser counts whole milliseconds) raises
// none and waits again.
void PageTimer::raise(void* timer) {
    auto* self = static_cast<PageTimer*>(timer);
    self->pending_ = 0;
    const double now = al_get_time();
    while (self->dueTime(self->raised_ + 1) <= now) {
        const double due = self->dueTime(++self->raised_);
        self->waiting_.push_back(due + std::fmod(now - due, kLargestWakeDelay));
    }
    self->scheduleNext();
}
