#pragma once

#include <array>
#include <cstdint>

// The hit words' random draws: a generator of our own, kept in the world's
// state, so that a copy of the world draws the same words as the original and
// every build draws the same words from the same start.
//
// It is an additive lagged-Fibonacci generator over 32-bit words,
//   r[i] = r[i - 3] + r[i - 31]  (mod 2^32),  each draw r[i] >> 1,
// whose first 34 words come from 1 by the multiplicative congruential step
// x -> 16807 x mod (2^31 - 1) (the last three repeating the first three), and
// whose first 310 draws are thrown away to let the start wash out. From that
// start it gives the sequence the game has always drawn its words from.
class RandomDraws {
public:
    static constexpr std::uint32_t kLags = 34;  // words kept: back to r[i - 34]
    static constexpr std::int32_t kLargestDraw = 2147483647;

    RandomDraws();

    // The next draw, uniform in 0 to kLargestDraw.
    std::int32_t next();

    // r[i - 34] .. r[i - 1], the word r[i - 34 + k] at (at + k) mod 34.
    std::array<std::uint32_t, kLags> words{};
    std::uint32_t at = 0;  // where the next word goes; always below kLags
};
