#pragma once

// Shared set-up for the simulation tests: the headless canvas and world, and
// helpers that put a body into a given state in one call.

#include "bodies/ball.h"
#include "bodies/player.h"
#include "world_fixture.h"

namespace sim_test {

// A binary fraction of a second: sums and products of it stay exact, so
// results built from it can be compared to the last bit.
inline constexpr double kCoarseTick = 0.0625;

// Sets the current state and makes the next state equal to it, as a commit does.
inline void placeBall(Ball& ball, double x, double y, double vx = 0.0, double vy = 0.0) {
    ball.x = ball.nextX = x;
    ball.y = ball.nextY = y;
    ball.vx = ball.nextVx = vx;
    ball.vy = ball.nextVy = vy;
}

inline void placePlayer(Player& player, double x, double y, double vx = 0.0, double vy = 0.0) {
    player.x = player.nextX = x;
    player.y = player.nextY = y;
    player.vx = player.nextVx = vx;
    player.vy = player.nextVy = vy;
}

using CanvasTest = volley_test::HeadlessCanvas;
using WorldTest = volley_test::HeadlessWorld;

}  // namespace sim_test
