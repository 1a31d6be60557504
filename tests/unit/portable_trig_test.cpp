// Our sine, cosine and arc tangent: the special values and their signs, the
// quadrants, the doubles nearest pi/2 and pi, ties in subnormal results, the
// two reductions of an angle against each other, and a sample of every range
// of arguments against libquadmath's __float128 functions.

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "core/angle_reduction.h"
#include "core/portable_trig.h"
#include "maths/quad_reference.h"
#include "maths/trig_arguments.h"

namespace {

const double kNaN = std::nan("");
const double kInf = INFINITY;
const double kSmallestSubnormal = 0x1p-1074;
// pi to 113 bits, and the doubles nearest it and its fractions.
const __float128 kQuadPi = 4 * atanq(static_cast<__float128>(1));
const double kPiNearest = static_cast<double>(kQuadPi);
const double kHalfPiNearest = static_cast<double>(kQuadPi / 2);
const double kQuarterPiNearest = static_cast<double>(kQuadPi / 4);
const double kThreeQuarterPiNearest = static_cast<double>(3 * kQuadPi / 4);

// Equal bits, NaN matching any NaN: tells -0 from +0.
::testing::AssertionResult sameDouble(double actual, double expected) {
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    if (doubleBits(actual) == doubleBits(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

struct AngleCase {
    double x;
    double sin;
    double cos;
};

TEST(PortableTrig, SineAndCosineOfSpecialAndKnownAngles) {
    const AngleCase cases[] = {
        {0.0, 0.0, 1.0},
        {-0.0, -0.0, 1.0},
        {kSmallestSubnormal, kSmallestSubnormal, 1.0},
        {-0x1.8p-1030, -0x1.8p-1030, 1.0},
        {0x1p-30, 0x1p-30, 1.0},  // x^3/6 and x^2/2 are below half an ulp
        {kInf, kNaN, kNaN},
        {-kInf, kNaN, kNaN},
        {kNaN, kNaN, kNaN},
        // sin(nearest pi) = pi - nearest pi to far better than an ulp, which
        // is the rest of pi beyond the double, and likewise for pi/2.
        {kPiNearest, static_cast<double>(kQuadPi - kPiNearest), -1.0},
        {-kPiNearest, -static_cast<double>(kQuadPi - kPiNearest), -1.0},
        {kHalfPiNearest, 1.0, static_cast<double>(kQuadPi / 2 - kHalfPiNearest)},
        // A classic of huge-argument reduction (1e22 is a double exactly),
        // its values as published to more digits than a double holds.
        {1e22, -0.8522008497671888017727, 0.5232147853951389454975944733847},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << "x = " << c.x);
        EXPECT_TRUE(sameDouble(portable::sin(c.x), c.sin));
        EXPECT_TRUE(sameDouble(portable::cos(c.x), c.cos));
    }
}

TEST(PortableTrig, SineAndCosineOfAnglesWorkedOutByTheReference) {
    // Each quadrant and its edges, the ends of both reductions, the largest
    // doubles: expected values are libquadmath's, rounded to double.
    const double angles[] = {0.5,        0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, 1.0,  2.0,  3.0,
                             4.0,        5.0,  6.0,  -2.5, 100.0, 0x1.fffffffffffffp19,
                             0x1p20,     0x1.0000000000001p20, 1e300, 0x1.fffffffffffffp1023,
                             -0x1.fffffffffffffp1023, 6381956970095103.0 * 0x1p797};
    for (double x : angles) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << "x = " << x);
        EXPECT_TRUE(sameDouble(portable::sin(x), static_cast<double>(sinq(x))));
        EXPECT_TRUE(sameDouble(portable::cos(x), static_cast<double>(cosq(x))));
    }
}

struct SidesCase {
    double y;
    double x;
    double angle;
};

TEST(PortableTrig, ArcTangentOfSpecialSidesFollowsTheCRules) {
    const SidesCase cases[] = {
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, kPiNearest},
        {-0.0, -0.0, -kPiNearest},
        {0.0, 3.0, 0.0},
        {-0.0, 3.0, -0.0},
        {0.0, -3.0, kPiNearest},
        {-0.0, -3.0, -kPiNearest},
        {2.0, 0.0, kHalfPiNearest},
        {2.0, -0.0, kHalfPiNearest},
        {-2.0, 0.0, -kHalfPiNearest},
        {-2.0, -0.0, -kHalfPiNearest},
        {kInf, kInf, kQuarterPiNearest},
        {kInf, -kInf, kThreeQuarterPiNearest},
        {-kInf, kInf, -kQuarterPiNearest},
        {-kInf, -kInf, -kThreeQuarterPiNearest},
        {kInf, 5.0, kHalfPiNearest},
        {-kInf, -5.0, -kHalfPiNearest},
        {5.0, kInf, 0.0},
        {-5.0, kInf, -0.0},
        {5.0, -kInf, kPiNearest},
        {-5.0, -kInf, -kPiNearest},
        {kNaN, 1.0, kNaN},
        {1.0, kNaN, kNaN},
        {kNaN, kInf, kNaN},
        {kInf, kNaN, kNaN},
        {0.0, kNaN, kNaN},
    };
    for (const SidesCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "atan2(" << c.y << ", " << c.x << ")");
        EXPECT_TRUE(sameDouble(portable::atan2(c.y, c.x), c.angle));
    }
}

TEST(PortableTrig, ArcTangentOfEachQuadrantAndOfTinyRatios) {
    const struct {
        double y, x;
    } cases[] = {
        {1.0, 1.0},          {1.0, -1.0},        {-1.0, -1.0},         {-1.0, 1.0},
        {3.0, 4.0},          {-4.0, 3.0},        {70.0, -0.5},         {-1e-3, -2000.0},
        {1.0, 0x1p70},       {-1.0, 0x1p70},     {1.0, -0x1p70},       {0x1p70, -1.0},
        {1e-300, -1.0},      {1e300, 1e-300},    {0x1p-1000, 0x1p60},  {0x1.8p-1022, 0x1.3p2},
        {0x1p-1022, 0x1p-1074}, {0x1p-1074, 0x1p-1022}, {1e-310, 3e-320}, {0x1.fffffffffffffp1023, 1e-300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << "atan2(" << c.y << ", " << c.x << ")");
        EXPECT_TRUE(sameDouble(portable::atan2(c.y, c.x), static_cast<double>(atan2q(c.y, c.x))));
    }
}

TEST(PortableTrig, ArcTangentRoundsSubnormalHalvesDown) {
    // y / x lands exactly halfway between two subnormals; atan(t) lies just
    // below t, so the nearest double is the lower one, even or odd. (Rounding
    // the reference's t to double would take the even one.)
    const SidesCase cases[] = {
        {3 * kSmallestSubnormal, 2.0, kSmallestSubnormal},        // 1.5 units: 1
        {7 * kSmallestSubnormal, 2.0, 3 * kSmallestSubnormal},    // 3.5 units: 3
        {5 * kSmallestSubnormal, 2.0, 2 * kSmallestSubnormal},    // 2.5 units: 2
        {-3 * kSmallestSubnormal, 2.0, -kSmallestSubnormal},
        {kSmallestSubnormal, 2.0, 0.0},                           // half the smallest: 0
        {3 * kSmallestSubnormal, 4.0, kSmallestSubnormal},        // 0.75 units: 1
        {kSmallestSubnormal, 4.0, 0.0},                           // 0.25 units: 0
        {0x1.0000000000001p-1022, 2.0, 0x0.8p-1022},              // halfway, rounds down
        {0x1.0000000000003p-1022, 2.0, 0x0.8000000000001p-1022},  // halfway, rounds down
    };
    for (const SidesCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << "atan2(" << c.y << ", " << c.x << ")");
        EXPECT_TRUE(sameDouble(portable::atan2(c.y, c.x), c.angle));
    }
}

// The two reductions of an angle, worked out independently (pieces of pi/2,
// bits of 2/pi), agree wherever both apply: the same quarter turn and the
// same rest to 2^-96 of its size, near multiples of pi/2 too.
TEST(PortableTrig, BothReductionsAgree) {
    ArgumentDraws draws(7);
    for (int i = 0; i < 20000; ++i) {
        double x = 0.0;
        if (i % 2 == 0) {
            x = std::ldexp(draws.uniform(1.0, 2.0), static_cast<int>(draws.next() % 20));
        } else {
            do {
                x = std::fabs(nearQuarterTurn(draws));
            } while (!(x > 1.0 && x < 0x1p20));
        }
        SCOPED_TRACE(::testing::Message() << std::hexfloat << "x = " << x);
        const QuarterTurns pieces = angle_reduction::byPiecesOfHalfPi(x);
        const QuarterTurns bits = angle_reduction::byBitsOfTwoOverPi(x);
        ASSERT_EQ(pieces.quarterTurns, bits.quarterTurns);
        const double difference = (pieces.rest.hi - bits.rest.hi) + (pieces.rest.lo - bits.rest.lo);
        ASSERT_LE(std::fabs(difference), 0x1p-96 * std::fabs(bits.rest.hi));
    }
}

// A sample of every range the accuracy benchmark measures (tools/bench/
// maths_accuracy.cpp): each result the correctly rounded double, so within
// half an ulp. The ranges hold no subnormal halfway quotient, where the
// reference's own rounding would mislead.
TEST(PortableTrig, EveryRangeIsCorrectlyRoundedOnASample) {
    const int kArgumentsPerRange = 20000;
    for (const TrigArgumentRange& range : trigArgumentRanges()) {
        SCOPED_TRACE(::testing::Message() << range.functionName << ", " << range.rangeName);
        ArgumentDraws draws(0x7e57u);
        int misrounded = 0;
        double worst = 0.0;
        for (int i = 0; i < kArgumentsPerRange; ++i) {
            double first = 0.0, second = 0.0;
            range.draw(draws, first, second);
            const double ours = evaluatePortable(range.function, first, second);
            const __float128 reference = quadReference(range.function, first, second);
            worst = std::fmax(worst, ulpError(ours, reference));
            if (!correctlyRounded(ours, reference)) {
                if (++misrounded <= 3) {
                    ADD_FAILURE() << std::hexfloat << "arguments " << first << ", " << second << ": " << ours
                                  << " instead of " << static_cast<double>(reference);
                }
            }
        }
        EXPECT_EQ(misrounded, 0);
        EXPECT_LE(worst, 0.5);
    }
}

}  // namespace
