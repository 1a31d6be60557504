#pragma once

#include <cstddef>
#include <cstdint>

// The 64-bit FNV-1a hash: quick, and any changed byte changes it. The world's
// checksum, the test worlds' input chains, the frame checksums and the
// trigonometry's hashes are all this one, so that every build and every
// recorded number agree.
struct Fnv1a {
    static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    std::uint64_t hash = kOffsetBasis;

    // One step over a byte.
    void add(std::uint8_t byte) { hash = (hash ^ byte) * kPrime; }

    void addBytes(const std::uint8_t* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) add(bytes[i]);
    }

    // One step over a whole 64-bit word at once, not its eight bytes: the
    // hashes of doubles are recorded that way.
    void addWord(std::uint64_t word) { hash = (hash ^ word) * kPrime; }
};
