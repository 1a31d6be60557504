#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "world/game.h"

// Whether a world could have come out of the game's own ticks, for a world
// that arrives from outside (a server's start or resync, a state file): a
// world the game could never make is refused rather than played or drawn.
//
// Only what holds after every tick, whatever its length, is asked: the net
// and the players' domes as the court makes them, a ball of whole pixels that
// fits beside a serve, bodies within the walls and above the floor, the
// switches' timers and the hit lock within what a tick leaves them, scores a
// match can reach, words as a hit makes them. Speeds and heights have no
// ceiling: a script may hold a tick of any length. Nor are tiny (subnormal)
// numbers refused: a script's tick may be that short, and the timers and
// speeds it moves then hold such numbers.

// The highest score a world may hold. A point freezes play for a quarter of
// a second, 30 ticks of a match, so 2^32 ticks hold under 2^28 points; far
// below INT_MAX, the next points never overflow.
inline constexpr int kMostScore = 1 << 28;

// The largest ball: the serve above column 256 must leave it within the wall.
inline constexpr double kLargestBallRadius = 256.0;

// Why the world could not come from the game's ticks, or nullptr when it could.
const char* worldOutOfReach(const Game& game);

// The world the bytes hold (world/snapshot.h), refused also when it is out of
// reach; the reason in `problem`.
std::optional<Game> decodeReachableWorld(const std::uint8_t* bytes, std::size_t size, const char*& problem);
