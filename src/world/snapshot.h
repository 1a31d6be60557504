#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/game.h"

// The world's state as bytes, the same on every build: a format byte, then
// every field of the Game in a fixed order, little-endian (doubles as their
// IEEE-754 bits, ints as 32-bit two's complement, flags as one byte 0 or 1),
// the live hit words only, each after their count. One list of the fields
// (snapshot.cpp) gives the encoding, the decoding and the checksum alike.
//
// Decoding takes bytes from anywhere (a file, the network) and refuses
// anything an encoding of a real world could not be: another format, bytes
// missing or left over, a flag other than 0 or 1, more words than the world
// holds, a word or a ring place out of range, a number that is not finite, a
// score that could not go up by one more point.

// 2: the away flags after the computer switches.
inline constexpr std::uint8_t kSnapshotFormat = 2;

std::vector<std::uint8_t> encodeSnapshot(const Game& game);

// The world the bytes hold; nothing, and a reason in `problem`, when they are
// refused.
std::optional<Game> decodeSnapshot(const std::uint8_t* bytes, std::size_t size, const char*& problem);

// FNV-1a (64 bits) of the encoding: two worlds have the same checksum when
// every field is the same, on any build, whatever lies in a struct's padding
// or in the places of words that have expired.
std::uint64_t snapshotChecksum(const Game& game);
