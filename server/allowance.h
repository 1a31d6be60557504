#pragma once

#include <algorithm>

// So many a second, up to `most` at once: each use spends one, and the
// allowance fills again at its rate. Times are seconds of the hall's clock.
struct Allowance {
    double left = 0.0;
    double at = 0.0;

    static Allowance full(double most, double now) { return {most, now}; }
    void fill(double now, double perSecond, double most) {
        left = std::min(most, left + (now - at) * perSecond);
        at = now;
    }
    // Fills it to now; true when one whole use is left (not spent).
    bool has(double now, double perSecond, double most) {
        fill(now, perSecond, most);
        return left >= 1.0;
    }
    void spend() { left -= 1.0; }
};
