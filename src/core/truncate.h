#pragma once

#include <climits>
#include <cmath>

// Truncates toward zero like a C cast, but saturates where the cast would be
// undefined: NaN gives 0, values past the int range give INT_MIN or INT_MAX.
inline int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

// Truncates toward zero as the x86 conversion does: a value outside the int
// range, or NaN, becomes INT_MIN.
inline int truncateOrIntMin(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}
