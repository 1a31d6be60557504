#!/usr/bin/env python3
"""Derives the constants of our sine, cosine and arc tangent and writes them as
src/core/trig_constants.h.

Everything comes from exact integer and rational arithmetic:
  - pi from two Machin-like arctangent formulas, which must agree to the last
    of the bits we keep;
  - the bits of 2/pi that the reduction of huge arguments reads;
  - pi/2 cut into pieces short enough that k * piece is exact for k < 2^20;
  - the Taylor coefficients of sin, cos and atan (exact rationals), with the
    number of terms chosen from the remainder bound of each alternating series;
  - atan(i/32) for i = 0..32, from Euler's series, checked at i = 32 against pi/4.
Each value is rounded to a double, or to a pair of doubles (hi + lo, hi the
nearest double, lo the nearest double to the rest).

  python3 tools/maths/trig_constants.py            writes the header
  python3 tools/maths/trig_constants.py --check    fails if the header differs
  python3 tools/maths/trig_constants.py --report   also prints the error bounds
"""
import math
import os
import sys
from fractions import Fraction

BITS = 1600  # working precision of the fixed-point computations
ONE = 1 << BITS

# The reduction for |x| < 2^20 uses pieces of pi/2 this many bits long: with
# k < 2^20, k times a piece needs at most 53 bits and is exact.
CODY_WAITE_PIECE_BITS = 33
CODY_WAITE_LIMIT_EXPONENT = 20

# The reduction of huge arguments reads bits of 2/pi up to the largest double's
# exponent (971 for an integer significand) plus its window of 256 bits.
TWO_OVER_PI_WORDS = 40

# Targets: each series' truncation error, relative to the function's value,
# stays below 2^-TARGET_BITS; a term is evaluated in plain doubles once its
# share of the value is below 2^-DOUBLE_TAIL_BITS (its rounding then costs
# less than 2^-(DOUBLE_TAIL_BITS + 53)).
TARGET_BITS = 112
DOUBLE_TAIL_BITS = 56

# Largest reduced arguments: pi/4 plus slack for an estimated quotient, and
# for atan the half step of the table of i/32, plus slack.
TRIG_REDUCED_LIMIT = Fraction(7854, 10000)
ATAN_TABLE_STEPS = 32
ATAN_REDUCED_LIMIT = Fraction(1, 2 * ATAN_TABLE_STEPS) + Fraction(1, 10**6)


def arctan_inverse(n):
    """atan(1/n) * ONE, truncated, by its alternating series (n > 1)."""
    total, power, k, sign = 0, ONE // n, 1, 1
    n2 = n * n
    while power:
        total += sign * (power // k)
        power //= n2
        k += 2
        sign = -sign
    return total


def pi_machin():
    return 4 * (4 * arctan_inverse(5) - arctan_inverse(239))


def pi_stormer():
    return 4 * (44 * arctan_inverse(57) + 7 * arctan_inverse(239)
                - 12 * arctan_inverse(682) + 24 * arctan_inverse(12943))


def arctan_euler(x):
    """atan(x) * ONE for a rational 0 <= x <= 1, by Euler's series
    atan(x) = sum 2^2n (n!)^2 / (2n+1)! * x^(2n+1) / (1+x^2)^(n+1)."""
    x = Fraction(x)
    if x == 0:
        return 0
    y = x * x / (1 + x * x)  # at most 1/2: a bit or more per term
    term = x / (1 + x * x) * ONE
    total = Fraction(0)
    n = 0
    while term > 1:
        total += term
        n += 1
        term = term * y * Fraction(2 * n, 2 * n + 1)
    return int(total)


def nearest_double(q):
    """The double nearest the rational q (Python's int division rounds correctly)."""
    q = Fraction(q)
    return q.numerator / q.denominator


def double_double(q):
    hi = nearest_double(q)
    lo = nearest_double(Fraction(q) - Fraction(hi))
    return hi, lo


def round_to_bits(q, bits):
    """q rounded to the nearest number of `bits` significant bits."""
    q = Fraction(q)
    if q == 0:
        return q
    e = math.floor(math.log2(abs(q)))
    while abs(q) >= Fraction(2) ** (e + 1):
        e += 1
    while abs(q) < Fraction(2) ** e:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    return Fraction(round(q * scale)) / scale


def hexf(value):
    if value == 0:
        return "0.0"
    return value.hex()


def series_terms(coefficient, limit, value_floor, power_of_term):
    """Coefficients of an alternating series in r^2 whose terms decrease on
    |r| <= limit: the count needed for TARGET_BITS and the count that must be
    evaluated in double-double. power_of_term(k) is the power of r that term k
    adds relative to the value's leading behaviour; value_floor bounds the
    value's size relative to that leading behaviour from below."""
    target = Fraction(1, 2 ** TARGET_BITS)
    tail = Fraction(1, 2 ** DOUBLE_TAIL_BITS)
    k = 1
    exact_terms = None
    while True:
        share = abs(coefficient(k)) * limit ** power_of_term(k) / value_floor
        if exact_terms is None and share < tail:
            exact_terms = k - 1
        if share < target:
            # term k is the first one left out: the remainder is below it
            return k - 1, exact_terms, share
        k += 1


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    here = os.path.dirname(os.path.abspath(__file__))
    header = os.path.join(here, "..", "..", "src", "core", "trig_constants.h")

    pi_a, pi_b = pi_machin(), pi_stormer()
    # Each formula truncates a few dozen times: they agree but for the last bits.
    assert abs(pi_a - pi_b) < 1 << 16, "the two formulas for pi disagree"
    guard = 64
    pi = Fraction(pi_a >> guard, 1 << (BITS - guard))
    quarter = Fraction(arctan_euler(1) >> guard, 1 << (BITS - guard))
    assert abs(4 * quarter - pi) < Fraction(1, 1 << (BITS - 2 * guard)), "atan(1) is not pi/4"

    half_pi = pi / 2

    # Bits of 2/pi after the binary point, 32 to a word, most significant first.
    two_over_pi_fixed = (2 << (2 * BITS)) // (pi_a >> guard << guard)
    total_bits = 32 * TWO_OVER_PI_WORDS
    bits_after_point = two_over_pi_fixed >> (BITS - total_bits)
    words = [(bits_after_point >> (32 * (TWO_OVER_PI_WORDS - 1 - i))) & 0xFFFFFFFF
             for i in range(TWO_OVER_PI_WORDS)]

    pieces = []
    rest = half_pi
    for bits in (CODY_WAITE_PIECE_BITS, CODY_WAITE_PIECE_BITS, 53, 53):
        piece = round_to_bits(rest, bits)
        pieces.append(piece)
        rest -= piece
    pieces_error = abs(rest)

    sin_coefficient = lambda k: Fraction((-1) ** k, math.factorial(2 * k + 1))
    cos_coefficient = lambda k: Fraction((-1) ** k, math.factorial(2 * k))
    atan_coefficient = lambda k: Fraction((-1) ** k, 2 * k + 1)
    r = TRIG_REDUCED_LIMIT
    # sin(r)/r >= sin(R)/R and cos(r) >= cos(R) on |r| <= R: bounded below
    # by rationals just under sin(0.7854)/0.7854 = 0.9003 and cos(0.7854) = 0.7071.
    sin_terms = series_terms(sin_coefficient, r, Fraction(9, 10), lambda k: 2 * k)
    cos_terms = series_terms(cos_coefficient, r, Fraction(7, 10), lambda k: 2 * k)
    # atan(u)/u >= 1 - u^2/3 > 0.99 for |u| <= 1/64.
    atan_terms = series_terms(atan_coefficient, ATAN_REDUCED_LIMIT, Fraction(99, 100),
                              lambda k: 2 * k)

    atan_table = [Fraction(arctan_euler(Fraction(i, ATAN_TABLE_STEPS)) >> guard,
                           1 << (BITS - guard)) for i in range(ATAN_TABLE_STEPS + 1)]

    if mode == "--report":
        print(f"pi: the two formulas differ by {abs(pi_a - pi_b)} units of 2^-{BITS}")
        print(f"pi/2 pieces leave {float(pieces_error):.3g} "
              f"(times 2^{CODY_WAITE_LIMIT_EXPONENT}: {float(pieces_error) * 2**20:.3g})")
        for name, (count, exact, share) in (("sin", sin_terms), ("cos", cos_terms),
                                             ("atan", atan_terms)):
            print(f"{name}: {count} terms after the first, {exact} in double-double, "
                  f"first term left out weighs 2^{math.log2(share):.1f} of the value")

    out = []
    w = out.append
    w("// Generated by tools/maths/trig_constants.py: do not edit, run the script.")
    w("// The constants of our sine, cosine and arc tangent, each the nearest double")
    w("// to the exact value, or the nearest pair of doubles (hi + lo).")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("#include \"core/double_double.h\"")
    w("")
    w("namespace trig_constants {")
    w("")
    w(f"inline constexpr DoubleDouble kHalfPi{{{hexf(double_double(half_pi)[0])}, {hexf(double_double(half_pi)[1])}}};")
    w(f"inline constexpr DoubleDouble kQuarterPi{{{hexf(double_double(pi / 4)[0])}, {hexf(double_double(pi / 4)[1])}}};")
    w(f"inline constexpr DoubleDouble kThreeQuarterPi{{{hexf(double_double(3 * pi / 4)[0])}, {hexf(double_double(3 * pi / 4)[1])}}};")
    w(f"inline constexpr DoubleDouble kPi{{{hexf(double_double(pi)[0])}, {hexf(double_double(pi)[1])}}};")
    w(f"inline constexpr double kTwoOverPi = {hexf(nearest_double(2 / pi))};")
    w("")
    w(f"// pi/2 = kHalfPiPieces[0] + ... + [3] within {float(pieces_error):.3g}; the first two")
    w(f"// have {CODY_WAITE_PIECE_BITS} significant bits, so k times each is exact for k < 2^{CODY_WAITE_LIMIT_EXPONENT}.")
    w(f"inline constexpr int kPieceLimitExponent = {CODY_WAITE_LIMIT_EXPONENT};")
    w("inline constexpr double kHalfPiPieces[4] = {")
    for p in pieces:
        w(f"    {hexf(nearest_double(p))},")
    w("};")
    w("")
    w(f"// The first {total_bits} bits of 2/pi after the binary point, 32 to a word.")
    w(f"inline constexpr int kTwoOverPiWords = {TWO_OVER_PI_WORDS};")
    w("inline constexpr std::uint32_t kTwoOverPiBits[kTwoOverPiWords] = {")
    for i in range(0, len(words), 6):
        w("    " + " ".join(f"0x{x:08x}," for x in words[i:i + 6]))
    w("};")
    w("")

    def series(name, coefficient, terms, what):
        count, exact, _ = terms
        w(f"// {what}")
        w(f"// The first {exact} terms need both halves; the rest are small enough for doubles.")
        w(f"inline constexpr int k{name}Terms = {count};")
        w(f"inline constexpr int k{name}PairTerms = {exact};")
        w(f"inline constexpr DoubleDouble k{name}Series[k{name}Terms] = {{")
        for k in range(1, count + 1):
            hi, lo = double_double(coefficient(k))
            w(f"    {{{hexf(hi)}, {hexf(lo)}}},  // {coefficient(k)}")
        w("};")
        w("")

    series("Sin", sin_coefficient, sin_terms,
           "sin r = r + r * sum over k >= 1 of kSinSeries[k-1] * r^2k, for |r| <= pi/4.")
    series("Cos", cos_coefficient, cos_terms,
           "cos r = 1 + sum over k >= 1 of kCosSeries[k-1] * r^2k, for |r| <= pi/4.")
    series("Atan", atan_coefficient, atan_terms,
           f"atan u = u + u * sum over k >= 1 of kAtanSeries[k-1] * u^2k, for |u| <= 1/{2 * ATAN_TABLE_STEPS}.")

    w(f"// atan(i / {ATAN_TABLE_STEPS}) for i = 0 .. {ATAN_TABLE_STEPS}.")
    w(f"inline constexpr int kAtanTableSteps = {ATAN_TABLE_STEPS};")
    w("inline constexpr DoubleDouble kAtanTable[kAtanTableSteps + 1] = {")
    for value in atan_table:
        hi, lo = double_double(value)
        w(f"    {{{hexf(hi)}, {hexf(lo)}}},")
    w("};")
    w("")
    w("}  // namespace trig_constants")
    text = "\n".join(out) + "\n"

    if mode == "--check":
        with open(header) as f:
            if f.read() != text:
                sys.exit(f"{header} is out of date: run {sys.argv[0]}")
        print("trig_constants.h is what the script derives")
        return
    with open(header, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
