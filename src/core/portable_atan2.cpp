#include <cmath>

#include "core/double_double.h"
#include "core/portable_trig.h"
#include "core/power_series.h"
#include "core/trig_constants.h"

namespace {

using namespace trig_constants;

// Quotients of the smaller side by the larger below 2^-kTinyRatioExponent
// are tiny: atan(t) = t - t^3/3 + ... is t to far better than an ulp, and
// only where t falls exactly halfway between two doubles does the t^3 term
// decide the rounding.
constexpr int kTinyRatioExponent = 64;

// (t - c) / (1 + t c) for the table's c nearest t, to about 2^-104.
DoubleDouble stepRest(DoubleDouble t, double c) {
    // t.hi - c is exact: the two lie within a factor of two of each other.
    const DoubleDouble above = dd::fastTwoSum(t.hi - c, t.lo);
    DoubleDouble across = dd::twoProduct(t.hi, c);
    across = dd::fastTwoSum(1.0, across.hi);
    across.lo += dd::twoProduct(t.hi, c).lo + t.lo * c;
    // A quotient, then the quotient of the remainder, computed exactly.
    const double first = above.hi / across.hi;
    const DoubleDouble product = dd::twoProduct(first, across.hi);
    const double remainder = (((above.hi - product.hi) - product.lo) + above.lo) - first * across.lo;
    return dd::fastTwoSum(first, remainder / across.hi);
}

// atan t for 0 <= t <= 1: atan(c) from the table for the nearest c = i/32,
// plus atan of u = (t - c) / (1 + t c), which is at most 1/64. The first
// try sums atan u's series past u in plain doubles: at most 2^-13 of atan u,
// so within 2^-64 of it. The full series is within about 2^-104.
DoubleDouble atanOfRatio(DoubleDouble t, bool firstTry) {
    const int step = static_cast<int>(t.hi * kAtanTableSteps + 0.5);  // rounded, t >= 0
    const DoubleDouble u = step > 0 ? stepRest(t, static_cast<double>(step) / kAtanTableSteps) : t;
    DoubleDouble atanU;
    if (firstTry) {
        // atan(hi + lo) = atan hi + lo / (1 + hi^2)
        const double z = u.hi * u.hi;
        double series = kAtanSeries[kAtanTerms - 1].hi;
        for (int i = kAtanTerms - 2; i >= 0; --i) series = series * z + kAtanSeries[i].hi;
        atanU = dd::fastTwoSum(u.hi, u.hi * z * series + u.lo * (1.0 - z));
    } else {
        const DoubleDouble v = squareOf(u);
        const DoubleDouble series = sumPowerSeries(kAtanSeries, kAtanTerms, kAtanPairTerms, v);
        atanU = dd::add(u, dd::multiply(u, dd::multiply(v, series)));
    }
    return dd::add(kAtanTable[step], atanU);
}

// The angle of the sides from t = smaller / larger: atan t, turned to the
// steep side's half of the quadrant and to the left.
DoubleDouble angleOfRatio(DoubleDouble t, bool steep, bool leftward, bool firstTry) {
    DoubleDouble angle = atanOfRatio(t, firstTry);
    if (steep) angle = dd::subtract(kHalfPi, angle);
    if (leftward) angle = dd::subtract(kPi, angle);
    return angle;
}

const double kFirstTryError = 0x1p-62;

double roundedAngleOfRatio(DoubleDouble t, bool steep, bool leftward) {
    const DoubleDouble firstTry = angleOfRatio(t, steep, leftward, true);
    if (dd::roundsSurely(firstTry, kFirstTryError)) return firstTry.hi;
    return angleOfRatio(t, steep, leftward, false).hi;
}

// small / large to about 2^-104, when neither the quotient's remainder nor
// the split of a product can leave the normal range.
DoubleDouble quotient(double small, double large) {
    const double first = small / large;
    const DoubleDouble product = dd::twoProduct(first, large);
    return dd::fastTwoSum(first, ((small - product.hi) - product.lo) / large);
}

// The nearest double to atan(t) where t = a * 2^exponent / b is tiny
// (a and b in [1/2, 1)), subnormal and zero results included. atan(t) lies
// just below t, by less than anything that could move its rounding unless t
// is exactly halfway between two doubles: then it rounds down. A quotient of
// two doubles is never exactly halfway between two normal doubles (such a
// point has an odd 54-bit significand, and so has its product by any
// double's odd part: no double), but it can be between two subnormals.
double atanOfTinyQuotient(double a, double b, int exponent) {
    const double q = a / b;  // in (1/2, 2), the nearest double to a / b
    // In units of the smallest subnormal, 2^-1074.
    const int toUnits = exponent + 1074;
    if (toUnits < -1) return 0.0;  // t < 2^-1075: below half the smallest subnormal
    if (toUnits > 52 || std::ldexp(q, toUnits) >= 0x1p52) return std::ldexp(q, exponent);  // normal
    // A subnormal result: round to a whole number of units by hand, settling
    // a halfway q by where a / b lies (the sign of the exact remainder
    // a - q b); exact halves round down.
    const DoubleDouble qb = dd::twoProduct(q, b);
    const double remainder = (a - qb.hi) - qb.lo;  // exact
    const double units = std::ldexp(q, toUnits);
    const double whole = std::floor(units);
    const double part = units - whole;
    const bool up = part > 0.5 || (part == 0.5 && remainder > 0.0);
    return (up ? whole + 1.0 : whole) * 0x1p-1074;
}

// The magnitude of atan2 for finite, non-zero sides (y up, x across),
// before the sign of y is put back.
double angleOfSides(double ay, double ax, bool leftward) {
    const bool steep = ay > ax;
    const double small = steep ? ax : ay;
    const double large = steep ? ay : ax;
    // The game's sides, and most others: no scaling needed.
    if (large < 0x1p500 && small > 0x1p-500 && small >= large * 0x1p-64) {
        return roundedAngleOfRatio(quotient(small, large), steep, leftward);
    }
    int eSmall, eLarge;
    const double smallPart = std::frexp(small, &eSmall);
    const double largePart = std::frexp(large, &eLarge);
    if (eLarge - eSmall > kTinyRatioExponent) {
        if (!steep && !leftward) return atanOfTinyQuotient(smallPart, largePart, eSmall - eLarge);
        const double ratio = small / large;  // tiny or zero: enough as it is
        return (steep ? dd::add(kHalfPi, leftward ? ratio : -ratio) : dd::add(kPi, -ratio)).hi;
    }
    // Scaled so that the larger side lies in [1/2, 1): exact, and the smaller
    // stays above 2^-66, far from the subnormals.
    return roundedAngleOfRatio(quotient(std::ldexp(small, -eLarge), largePart), steep, leftward);
}

}  // namespace

namespace portable {

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    const bool leftward = std::signbit(x);  // -0 counts as left, as in C
    double angle;
    if (ay == 0.0) {
        angle = leftward ? kPi.hi : 0.0;
    } else if (ax == 0.0) {
        angle = kHalfPi.hi;
    } else if (std::isinf(ay)) {
        angle = std::isinf(ax) ? (leftward ? kThreeQuarterPi.hi : kQuarterPi.hi) : kHalfPi.hi;
    } else if (std::isinf(ax)) {
        angle = leftward ? kPi.hi : 0.0;
    } else {
        angle = angleOfSides(ay, ax, leftward);
    }
    return std::copysign(angle, y);
}

}  // namespace portable
