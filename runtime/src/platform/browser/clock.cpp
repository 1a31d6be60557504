#include <emscripten.h>

#include "platform/platform.h"

// The page's clock, performance.now(). A browser may coarsen it (to 0.1 ms
// unless the page is cross-origin isolated); the timer stamps its events from
// its start time, not from readings, so ticks keep their spacing all the same.
namespace runtime::platform {
namespace {

const double kMillisecondsPerSecond = 1000.0;
const double kStart = emscripten_get_now();

}  // namespace

double secondsSinceStart() { return (emscripten_get_now() - kStart) / kMillisecondsPerSecond; }

// A page's one thread must never wait: the page's animation frames pace the
// game, so a rest returns at once.
void rest(double) {}

}  // namespace runtime::platform
