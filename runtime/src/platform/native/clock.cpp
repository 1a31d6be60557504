/*
 * Gives a steady clock, counted from when static initialisation first reads it, and a rest that
 * sleeps for the time asked, resuming after signals.
 */
#include <time.h>

#include <cerrno>
#include <cmath>

#include "platform/platform.h"

namespace runtime::platform {
namespace {

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const double kStart = monotonicSeconds();

}  // namespace

double secondsSinceStart() { return monotonicSeconds() - kStart; }

// A rest of 0 still gives the processor away, as a yield.
void rest(double seconds) {
    // A negative or NaN rest becomes 0.
    if (!(seconds > 0.0)) seconds = 0.0;
    timespec wait;
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // On EINTR nanosleep writes the time left into wait, so each retry sleeps only the remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace runtime::platform
