// The hit words' generator: the sequence the game has always drawn its words
// from, and a state that copies.

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "bodies/random_draws.h"

namespace {

// The game drew its words from the C library's rand(), never seeded. Natively
// that is glibc's, whose sequence ours must give draw for draw, so that the
// words of every game stay what they were (WebAssembly's C library has
// another rand, which is why the world keeps its own).
TEST(RandomDraws, GivesTheSequenceOfTheUnseededCLibraryRand) {
    std::srand(1);  // the unseeded start, whatever another test drew before
    RandomDraws draws;
    const int kDraws = 1000000;
    int differing = 0;
    int firstDiffering = -1;
    for (int i = 0; i < kDraws; ++i) {
        const int expected = std::rand();
        if (draws.next() != expected && differing++ == 0) firstDiffering = i;
    }
    EXPECT_EQ(differing, 0) << "first at draw " << firstDiffering;
    std::srand(1);
}

TEST(RandomDraws, EveryDrawLiesInTheRangeAndTheRingPlaceStaysInside) {
    RandomDraws draws;
    std::int64_t sum = 0;
    const int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const std::int32_t draw = draws.next();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, RandomDraws::kLargestDraw);
        ASSERT_LT(draws.at, RandomDraws::kLags);
        sum += draw;
    }
    // Uniform draws average half the range: 1e5 of them land within 0.5 %.
    EXPECT_NEAR(static_cast<double>(sum) / kDraws / RandomDraws::kLargestDraw, 0.5, 0.005);
}

// A snapshot of the world copies its generator: the copy goes on as the
// original does, and drawing from one leaves the other where it was.
TEST(RandomDraws, ACopyDrawsWhatTheOriginalDraws) {
    RandomDraws original;
    for (int i = 0; i < 57; ++i) original.next();
    RandomDraws copy = original;
    const std::int32_t first = original.next();
    const std::int32_t second = original.next();
    EXPECT_EQ(copy.next(), first);
    EXPECT_EQ(copy.next(), second);
    EXPECT_NE(first, second);
}

}  // namespace
