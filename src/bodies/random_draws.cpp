#include "bodies/random_draws.h"

namespace {

const std::uint64_t kSeed = 1;
const std::uint64_t kMultiplier = 16807;
const std::uint64_t kModulus = 2147483647;  // 2^31 - 1, a prime
const std::uint32_t kShortLag = 3;
const std::uint32_t kLongLag = 31;
const int kWashOutDraws = 310;

}  // namespace

RandomDraws::RandomDraws() {
    words[0] = static_cast<std::uint32_t>(kSeed);
    for (std::uint32_t i = 1; i < kLongLag; ++i) {
        words[i] = static_cast<std::uint32_t>((kMultiplier * words[i - 1]) % kModulus);
    }
    for (std::uint32_t i = kLongLag; i < kLags; ++i) words[i] = words[i - kLongLag];
    at = 0;
    for (int i = 0; i < kWashOutDraws; ++i) next();
}

// The word at `at` is r[i - 34], no longer needed: r[i] takes its place, and
// r[i - 3] and r[i - 31] lie 31 and 3 places after it, around the ring.
std::int32_t RandomDraws::next() {
    const std::uint32_t word =
        words[(at + kLags - kShortLag) % kLags] + words[(at + kLags - kLongLag) % kLags];
    words[at] = word;
    at = (at + 1) % kLags;
    return static_cast<std::int32_t>(word >> 1);
}
