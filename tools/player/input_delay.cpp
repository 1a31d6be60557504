/*
 * Measures each run-key press: a change of direction starts a measurement, unless frozen or
 * computer-played. The first played tick whose player velocity has that direction's sign ends it,
 * adding tick minus press tick.
 */
#include "player/input_delay.h"

#include <algorithm>

namespace {

// Which way the input runs: right when both are held, as the last key wins.
int directionOf(std::uint8_t input) {
    if (input & online::input::kRunRight) return 1;
    if (input & online::input::kRunLeft) return -1;
    return 0;
}

}  // namespace

void InputDelay::played(std::uint32_t tick, std::uint8_t input, bool frozenBefore, const Game& shown,
                        online::Side side) {
    const int direction = directionOf(input);
    const bool computer = side == online::Side::Left ? shown.computerPlaysLeft() : shown.computerPlaysRight();
    if (direction != lastDirection) {
        pending = direction != 0 && !frozenBefore && !computer;
        pressedAt = tick;
    }
    lastDirection = direction;
    if (!pending) return;
    const double vx = shown.players[side == online::Side::Left ? 0 : 1].vx;
    // Pressed at tick 100 and first moving right at 103 gives a delay of 3; moving that way on the
    // pressing tick itself gives 0.
    if (vx * direction <= 0.0) return;
    pending = false;
    const std::uint32_t delay = tick - pressedAt;
    ++presses;
    totalDelay += delay;
    longestDelay = std::max(longestDelay, delay);
}
