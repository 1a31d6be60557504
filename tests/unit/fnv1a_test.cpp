// The one FNV-1a hash the checksums are made with: the published 64-bit
// values, so that a changed constant or step shows here before it changes
// every recorded checksum.

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "core/fnv1a.h"

namespace {

TEST(Fnv1a, GivesThePublishedHashesOfBytes) {
    const struct {
        const char* text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Fnv1a byBytes;
        byBytes.addBytes(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text));
        EXPECT_EQ(byBytes.hash, c.hash);
        Fnv1a oneByOne;
        for (const char* at = c.text; *at; ++at) oneByOne.add(static_cast<std::uint8_t>(*at));
        EXPECT_EQ(oneByOne.hash, c.hash);
    }
}

// A word is one step, not eight: it matches a byte's step only where its
// upper bytes are zero.
TEST(Fnv1a, TakesAWordInOneStep) {
    Fnv1a word, byte;
    word.addWord(0x61);
    byte.add(0x61);
    EXPECT_EQ(word.hash, byte.hash);

    Fnv1a wide, eightBytes;
    const std::uint64_t value = 0x0102030405060708ull;
    wide.addWord(value);
    for (int i = 0; i < 8; ++i) eightBytes.add(static_cast<std::uint8_t>(value >> (8 * i)));
    EXPECT_NE(wide.hash, eightBytes.hash);
}

}  // namespace
