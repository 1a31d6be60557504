#include <cmath>

#include "core/angle_reduction.h"
#include "core/portable_trig.h"
#include "core/power_series.h"
#include "core/trig_constants.h"

namespace {

using namespace trig_constants;

// Below this size sin x rounds to x and cos x to 1: the next terms, x^3/6
// and x^2/2, are less than half an ulp.
const double kTiny = 0x1p-27;

// sin r for |r| <= about pi/4: r + r * r^2 * S(r^2), the series in
// double-double where it needs it: within about 2^-104 of sin r.
DoubleDouble sinNearZero(DoubleDouble r) {
    const DoubleDouble z = squareOf(r);
    const DoubleDouble series = sumPowerSeries(kSinSeries, kSinTerms, kSinPairTerms, z);
    return dd::add(r, dd::multiply(r, dd::multiply(z, series)));
}

// cos r for |r| <= about pi/4: 1 + r^2 * C(r^2), within about 2^-104.
DoubleDouble cosNearZero(DoubleDouble r) {
    const DoubleDouble z = squareOf(r);
    const DoubleDouble series = sumPowerSeries(kCosSeries, kCosTerms, kCosPairTerms, z);
    return dd::add(dd::multiply(z, series), 1.0);
}

// The first tries below take a fraction of the time of the full series:
// the first two corrections exact in double-double, the rest of the series
// and the effect of the rest's low half in plain doubles. What the doubles
// carry weighs at most 2^-14 of sin r and 2^-11 of cos r, and the eight or
// so roundings in it cost 2^-50 of that; the low half's share is cut after
// its third term, leaving out less than 2^-61. So a first try lies within
// 2^-60 of the value. Where that cannot settle the rounding (about one
// argument in fifty), the full series does.
const double kFirstTryError = 0x1p-59;

// c * (x.hi + x.lo), to about 2^-100, for a coefficient c = c.hi + c.lo.
DoubleDouble timesCoefficient(DoubleDouble x, DoubleDouble c) {
    DoubleDouble product = dd::twoProduct(x.hi, c.hi);
    product.lo += x.lo * c.hi + x.hi * c.lo;
    return product;
}

// The terms of a series from `first` on, by Horner's rule in doubles.
double seriesFrom(const DoubleDouble* series, int terms, int first, double z) {
    double sum = series[terms - 1].hi;
    for (int i = terms - 2; i >= first; --i) sum = sum * z + series[i].hi;
    return sum;
}

// sin(hi + lo) = hi - hi^3/6 + hi^5/120 + hi^7 S2(hi^2) + lo cos hi.
DoubleDouble sinFirstTry(DoubleDouble r) {
    const DoubleDouble square = dd::twoProduct(r.hi, r.hi);
    const double z = square.hi;
    DoubleDouble cube = dd::twoProduct(r.hi, z);
    cube.lo += r.hi * square.lo;
    DoubleDouble fifth = dd::twoProduct(cube.hi, z);
    fifth.lo += cube.lo * z + cube.hi * square.lo;
    const DoubleDouble first = timesCoefficient(cube, kSinSeries[0]);
    const DoubleDouble second = timesCoefficient(fifth, kSinSeries[1]);
    const double rest = fifth.hi * z * seriesFrom(kSinSeries, kSinTerms, 2, z) +
                        r.lo * (1.0 + z * (kCosSeries[0].hi + z * kCosSeries[1].hi));
    const DoubleDouble high = dd::fastTwoSum(r.hi, first.hi);
    const DoubleDouble next = dd::fastTwoSum(high.hi, second.hi);
    return dd::fastTwoSum(next.hi, next.lo + (high.lo + (first.lo + (second.lo + rest))));
}

// cos(hi + lo) = 1 - hi^2/2 + hi^4/24 + hi^6 C2(hi^2) - lo sin hi.
DoubleDouble cosFirstTry(DoubleDouble r) {
    DoubleDouble square = dd::twoProduct(r.hi, r.hi);
    const double z = square.hi;
    DoubleDouble fourth = dd::twoProduct(z, z);
    fourth.lo += 2.0 * z * square.lo;
    const DoubleDouble first{-0.5 * square.hi, -0.5 * square.lo};  // exact
    const DoubleDouble second = timesCoefficient(fourth, kCosSeries[1]);
    const double rest = fourth.hi * z * seriesFrom(kCosSeries, kCosTerms, 2, z) -
                        r.lo * r.hi * (1.0 + z * kSinSeries[0].hi);
    const DoubleDouble high = dd::fastTwoSum(1.0, first.hi);
    const DoubleDouble next = dd::fastTwoSum(high.hi, second.hi);
    return dd::fastTwoSum(next.hi, next.lo + (high.lo + (first.lo + (second.lo + rest))));
}

// sin of x = quarterTurns * pi/2 + rest, turned by `shift` more quarter
// turns (cos x = sin(x + pi/2)).
double sinOfAngle(double x, int shift) {
    const QuarterTurns turns = reduceAngle(x);
    const int quadrant = (turns.quarterTurns + shift) & 3;
    const bool useCos = quadrant & 1;
    const double sign = quadrant >= 2 ? -1.0 : 1.0;
    const DoubleDouble firstTry = useCos ? cosFirstTry(turns.rest) : sinFirstTry(turns.rest);
    if (dd::roundsSurely(firstTry, kFirstTryError)) return sign * firstTry.hi;
    return sign * (useCos ? cosNearZero(turns.rest) : sinNearZero(turns.rest)).hi;
}

}  // namespace

namespace portable {

double sin(double x) {
    if (!(std::fabs(x) <= 0x1.fffffffffffffp1023)) return x - x;  // NaN for NaN and infinities
    if (std::fabs(x) < kTiny) return x;                             // keeps the sign of zero
    return sinOfAngle(x, 0);
}

double cos(double x) {
    if (!(std::fabs(x) <= 0x1.fffffffffffffp1023)) return x - x;
    if (std::fabs(x) < kTiny) return 1.0;
    return sinOfAngle(x, 1);
}

}  // namespace portable
