#pragma once

#include <quadmath.h>

#include <cmath>

#include "maths/trig_arguments.h"

// The reference our trigonometry is measured against: libquadmath's
// functions in __float128 (113-bit significand), whose own error is far
// below a double's ulp, so that rounding them to double gives the correctly
// rounded result for all but vanishingly rare arguments.

inline __float128 quadReference(TrigFunction function, double first, double second) {
    switch (function) {
        case TrigFunction::Sin: return sinq(first);
        case TrigFunction::Cos: return cosq(first);
        default: return atan2q(first, second);
    }
}

// |value - reference| in ulps of the reference's binade (the smallest
// subnormal below 2^-1022). Both NaN counts as no error, one NaN as infinite.
inline double ulpError(double value, __float128 reference) {
    if (isnanq(reference) || std::isnan(value)) {
        return isnanq(reference) && std::isnan(value) ? 0.0 : INFINITY;
    }
    if (isinfq(reference) || std::isinf(value)) {
        return static_cast<__float128>(value) == reference ? 0.0 : INFINITY;
    }
    int exponent = 0;
    frexpq(reference, &exponent);  // reference = m * 2^exponent, m in [1/2, 1)
    const int ulpExponent = exponent - 53 < -1074 ? -1074 : exponent - 53;
    const __float128 ulp = ldexpq(static_cast<__float128>(1.0), ulpExponent);
    return static_cast<double>(fabsq(static_cast<__float128>(value) - reference) / ulp);
}

// Whether value is the double nearest the reference (NaN matching NaN).
inline bool correctlyRounded(double value, __float128 reference) {
    const double nearest = static_cast<double>(reference);
    if (std::isnan(nearest)) return std::isnan(value);
    return doubleBits(value) == doubleBits(nearest);
}
