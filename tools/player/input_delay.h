#pragma once

#include <cstdint>

#include "online/protocol.h"
#include "world/game.h"

// The input delay a player feels: for each press of a run key on its own
// side, the ticks from the tick it was pressed at to the first tick its own
// player runs that way on its own screen. Presses while play is frozen or
// while the computer plays the side are not measured (nobody's key moves a
// player then).
class InputDelay {
public:
    // After each tick this player played: the tick, its own input for it,
    // whether play was frozen before it, and the world it shows after it.
    void played(std::uint32_t tick, std::uint8_t input, bool frozenBefore, const Game& shown, online::Side side);

    std::uint64_t measured() const { return presses; }
    std::uint32_t longest() const { return longestDelay; }
    double mean() const { return presses ? static_cast<double>(totalDelay) / presses : 0.0; }

private:
    int lastDirection = 0;  // -1 left, +1 right, 0 none
    bool pending = false;
    std::uint32_t pressedAt = 0;
    std::uint64_t presses = 0;
    std::uint64_t totalDelay = 0;
    std::uint32_t longestDelay = 0;
};
