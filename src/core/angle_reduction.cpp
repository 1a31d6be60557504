#include "core/angle_reduction.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/trig_constants.h"

namespace {

using namespace trig_constants;

const double kPiecesLimit = 0x1p20;  // 2^kPieceLimitExponent
static_assert(kPieceLimitExponent == 20, "kPiecesLimit follows the pieces' length");

// The reduction of huge arguments reads a window of this many bits of 2/pi:
// what it leaves out moves x * 2/pi by less than 2^(55 - kWindowBits), far
// below the smallest fraction any double leaves (about 2^-62).
constexpr int kWindowBits = 256;
constexpr int kLimbs = kWindowBits / 32;

// 32 bits of 2/pi from bit `first` on (bit 1 is the first after the binary
// point); bits before the point are zero.
std::uint32_t twoOverPiBits(int first) {
    const int position = first - 1;
    const int word = position >= 0 ? position / 32 : -((31 - position) / 32);
    const int offset = position - 32 * word;
    auto wordAt = [](int index) -> std::uint64_t {
        return index >= 0 && index < kTwoOverPiWords ? kTwoOverPiBits[index] : 0;
    };
    std::uint64_t bits = wordAt(word) << offset;
    if (offset > 0) bits |= wordAt(word + 1) >> (32 - offset);
    return static_cast<std::uint32_t>(bits);
}

// x = significand * 2^exponent, the significand a whole number below 2^53.
void splitDouble(double x, std::uint64_t& significand, int& exponent) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        exponent = -1074;
    } else {
        significand |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
}

QuarterTurns withSign(QuarterTurns turns, bool negative) {
    if (!negative) return turns;
    return {(4 - turns.quarterTurns) & 3, dd::negate(turns.rest)};
}

}  // namespace

namespace angle_reduction {

QuarterTurns byPiecesOfHalfPi(double x) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    // k * piece is exact for the first two pieces, and x - k * kHalfPiPieces[0]
    // is exact too: the two lie within a factor of two of each other.
    const double first = x - k * kHalfPiPieces[0];
    DoubleDouble rest = dd::twoSum(first, -(k * kHalfPiPieces[1]));
    rest = dd::add(rest, dd::negate(dd::twoProduct(k, kHalfPiPieces[2])));
    rest = dd::add(rest, -(k * kHalfPiPieces[3]));
    return {static_cast<int>(static_cast<std::int64_t>(k) & 3), rest};
}

QuarterTurns byBitsOfTwoOverPi(double x) {
    std::uint64_t significand;
    int exponent;
    splitDouble(x, significand, exponent);

    // x * 2/pi = significand * window * 2^(2 - kWindowBits) when the window
    // starts at bit exponent - 1: the bits before it add multiples of 4,
    // whole turns, which change nothing.
    const int first = exponent - 1;
    std::uint32_t window[kLimbs];  // least significant limb first
    for (int i = 0; i < kLimbs; ++i) window[i] = twoOverPiBits(first + kWindowBits - 32 * (i + 1));

    // product = significand * window, modulo 2^kWindowBits.
    std::uint32_t product[kLimbs];
    const std::uint64_t low = significand & 0xffffffffu;
    const std::uint64_t high = significand >> 32;
    std::uint64_t carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const std::uint64_t sum = window[i] * low + carry;
        product[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    carry = 0;
    for (int i = 1; i < kLimbs; ++i) {
        const std::uint64_t sum = window[i - 1] * high + product[i] + carry;
        product[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }

    // The top two bits count quarter turns; the rest is the fraction. Past
    // a half, count one more turn and take the fraction from it: the
    // fraction then lies within a half turn of zero.
    int quarterTurns = static_cast<int>(product[kLimbs - 1] >> 30);
    const bool pastHalf = (product[kLimbs - 1] >> 29) & 1;
    product[kLimbs - 1] &= 0x3fffffffu;
    if (pastHalf) {
        quarterTurns = (quarterTurns + 1) & 3;
        std::uint64_t borrow = 1;  // 2^254 - fraction, as ~fraction + 1
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t sum = (~product[i] & 0xffffffffu) + borrow;
            product[i] = static_cast<std::uint32_t>(sum);
            borrow = sum >> 32;
        }
        product[kLimbs - 1] &= 0x3fffffffu;
    }

    // fraction = sum of product[i] * 2^(32 i - 254); each term is exact.
    DoubleDouble fraction{0.0, 0.0};
    for (int i = kLimbs - 1; i >= 0; --i) {
        fraction = dd::add(fraction, std::ldexp(static_cast<double>(product[i]), 32 * i - (kWindowBits - 2)));
    }
    const DoubleDouble rest = dd::multiply(fraction, kHalfPi);
    return {quarterTurns, pastHalf ? dd::negate(rest) : rest};
}

}  // namespace angle_reduction

QuarterTurns reduceAngle(double x) {
    const double size = std::fabs(x);
    if (size <= kQuarterPi.hi) return {0, {x, 0.0}};
    const QuarterTurns turns = size < kPiecesLimit ? angle_reduction::byPiecesOfHalfPi(size)
                                                   : angle_reduction::byBitsOfTwoOverPi(size);
    return withSign(turns, x < 0.0);
}
