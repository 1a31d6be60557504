/*
 * Draws the arguments on which the portable sine, cosine and arc tangent are checked.
 * ArgumentDraws turns a seed into a fixed stream of 64-bit words shaped into doubles. The draw
 * functions spend those words on the game's ranges and on hard corners of the double domain, and
 * trigArgumentRanges pairs each function with its draws. Every draw consumes words in a fixed
 * order, so one seed gives the same arguments in every build.
 */
#include "maths/trig_arguments.h"

#include <cmath>
#include <cstring>

#include "core/double_double.h"
#include "core/portable_trig.h"
#include "core/trig_constants.h"

std::uint64_t ArgumentDraws::next() {
    // One splitmix64 step: the state advances by a fixed increment and a copy of it is mixed, so
    // the state alone decides the next word.
    state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

double ArgumentDraws::uniform(double low, double high) {
    // The top 53 bits times 2^-53 give a unit in [0, 1), every value exact; all ones gives 1 -
    // 2^-53, never 1.
    const double unit = static_cast<double>(next() >> 11) * 0x1p-53;
    return low + (high - low) * unit;
}

double ArgumentDraws::finiteBits() {
    for (;;) {
        const std::uint64_t bits = next();
        // An all-ones exponent field means infinity or NaN; such words are dropped and the next
        // drawn, so the first finite pattern is returned.
        if (((bits >> 52) & 0x7ff) == 0x7ff) continue;  // infinities and NaN
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
}

double ArgumentDraws::withExponentField(int lowest, int highest) {
    const std::uint64_t span = static_cast<std::uint64_t>(highest - lowest + 1);
    const std::uint64_t field = static_cast<std::uint64_t>(lowest) + next() % span;
    // The mask keeps the drawn sign bit and 52 significand bits, and the exponent field is
    // replaced; field 0 gives a subnormal or zero. The span is highest - lowest + 1, so [0, 0]
    // always gives field 0.
    const std::uint64_t bits = (next() & 0x800fffffffffffffu) | (field << 52);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

std::uint64_t doubleBits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

namespace {

const double kPi = trig_constants::kPi.hi;
const int kExponentBias = 1023;

}  // namespace

double nearQuarterTurn(ArgumentDraws& draws) {
    const int octave = static_cast<int>(draws.next() % 40);
    // The octave, 0 to 39, scales [1, 2), so k lies in [2^octave, 2^(octave+1)). Octave 3 gives k
    // from 8 to 15, and k is never 0.
    const double k = std::floor(std::ldexp(draws.uniform(1.0, 2.0), octave));
    // The product is formed in double-double and its high part kept as the centre. Adding -4 to 4
    // to its bits then steps that many ulps from it.
    const double nearest = dd::multiply(trig_constants::kHalfPi, k).hi;
    const std::int64_t ulps = static_cast<std::int64_t>(draws.next() % 9) - 4;
    const std::uint64_t bits = doubleBits(nearest) + static_cast<std::uint64_t>(ulps);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return (draws.next() & 1) ? -x : x;
}

namespace {

void angleOfGame(ArgumentDraws& d, double& a, double&) { a = d.uniform(-kPi, 2 * kPi); }
void angleOfSpin(ArgumentDraws& d, double& a, double&) { a = d.uniform(-kPi / 2, 1.5 * kPi); }
void anyAngle(ArgumentDraws& d, double& a, double&) { a = d.finiteBits(); }
void hugeAngle(ArgumentDraws& d, double& a, double&) {
    a = d.withExponentField(kExponentBias + 20, 2 * kExponentBias);
}
void quarterTurnAngle(ArgumentDraws& d, double& a, double&) { a = nearQuarterTurn(d); }
// About one in ten subnormal, the rest from 2^-1022 to 2^-20.
void tinyAngle(ArgumentDraws& d, double& a, double&) {
    a = d.withExponentField(0, kExponentBias - 20);
    if (d.next() % 10 == 0) a = d.withExponentField(0, 0);
}

void sidesOfGame(ArgumentDraws& d, double& y, double& x) {
    y = d.uniform(-2000.0, 2000.0);
    x = d.uniform(-2000.0, 2000.0);
}
void anySides(ArgumentDraws& d, double& y, double& x) {
    y = d.finiteBits();
    x = d.finiteBits();
}
// One side 2^50 to 2^1000 times the other, and within the finite range.
void farApartSides(ArgumentDraws& d, double& y, double& x) {
    const int apart = 50 + static_cast<int>(d.next() % 951);
    // low starts at 1, so neither side is subnormal, and low + apart is at most 2046, one below
    // the infinities' field.
    const int low = 1 + static_cast<int>(d.next() % static_cast<std::uint64_t>(2 * kExponentBias - apart));
    const double small = d.withExponentField(low, low);
    const double large = d.withExponentField(low + apart, low + apart);
    if (d.next() & 1) {
        y = small;
        x = large;
    } else {
        y = large;
        x = small;
    }
}
void tinySides(ArgumentDraws& d, double& y, double& x) {
    y = d.withExponentField(0, 60);
    x = d.withExponentField(0, 60);
}
// Sides within a thousandth of each other: the diagonal, atan's last table step.
void diagonalSides(ArgumentDraws& d, double& y, double& x) {
    x = d.withExponentField(kExponentBias - 30, kExponentBias + 30);
    // y is x scaled by 0.999 to 1.001 and then given either sign, so both the y = x and y = -x
    // diagonals are drawn.
    y = x * d.uniform(0.999, 1.001);
    if (d.next() & 1) y = -y;
}

}  // namespace

const std::vector<TrigArgumentRange>& trigArgumentRanges() {
    // Built once, on the first call. Order matters: volley-trig-hash seeds each range by its
    // position, so inserting or moving a range changes the arguments of every later one.
    static const std::vector<TrigArgumentRange> ranges = [] {
        std::vector<TrigArgumentRange> all;
        const struct {
            TrigFunction function;
            const char* name;
        } angles[] = {{TrigFunction::Sin, "sin"}, {TrigFunction::Cos, "cos"}};
        for (const auto& f : angles) {
            all.push_back({f.function, f.name, "game: -pi to 2pi", angleOfGame});
            all.push_back({f.function, f.name, "spin: -pi/2 to 3pi/2", angleOfSpin});
            all.push_back({f.function, f.name, "any finite bits", anyAngle});
            all.push_back({f.function, f.name, "huge: 2^20 up", hugeAngle});
            all.push_back({f.function, f.name, "near k pi/2, k < 2^40", quarterTurnAngle});
            all.push_back({f.function, f.name, "tiny and subnormal", tinyAngle});
        }
        all.push_back({TrigFunction::Atan2, "atan2", "game: dy and dx within 2000", sidesOfGame});
        all.push_back({TrigFunction::Atan2, "atan2", "any finite bits", anySides});
        all.push_back({TrigFunction::Atan2, "atan2", "sides 2^50 to 2^1000 apart", farApartSides});
        all.push_back({TrigFunction::Atan2, "atan2", "tiny and subnormal sides", tinySides});
        all.push_back({TrigFunction::Atan2, "atan2", "near the diagonals", diagonalSides});
        return all;
    }();
    return ranges;
}

double evaluatePortable(TrigFunction function, double first, double second) {
    switch (function) {
        case TrigFunction::Sin: return portable::sin(first);
        case TrigFunction::Cos: return portable::cos(first);
        default: return portable::atan2(first, second);
    }
}
