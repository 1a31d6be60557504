#pragma once

#include "core/double_double.h"

// An angle x as a whole number of quarter turns and a rest:
// x = quarterTurns * pi/2 + rest, |rest| <= about pi/4, rest to about 2^-100
// of its own size however close x lies to a multiple of pi/2. Only
// quarterTurns mod 4 matters to sine and cosine, so that is all it keeps.
struct QuarterTurns {
    int quarterTurns;  // 0 to 3
    DoubleDouble rest;
};

// Any finite x.
QuarterTurns reduceAngle(double x);

// The two ways reduceAngle works, apart for the tests that hold them up
// against each other. Both take finite x > 0.
namespace angle_reduction {

// |x| < 2^20: k = x * 2/pi rounded, then x - k * pi/2 with pi/2 in four
// pieces, the first two short enough that k times them is exact.
QuarterTurns byPiecesOfHalfPi(double x);

// Any size: x * 2/pi with as many bits of 2/pi as x's exponent needs,
// in whole-number arithmetic, keeping only the last two bits of the integer
// part and 254 bits of the fraction.
QuarterTurns byBitsOfTwoOverPi(double x);

}  // namespace angle_reduction
