/*
 * Checks a world against what the game's ticks can leave: first the timers and the computer's
 * keys, then the net, the ball, both players and the hit words. The first reason found is
 * returned, or nullptr. Comparisons are negated, as in !(a <= b), so a NaN fails them.
 * decodeReachableWorld asks only a world that decoded.
 */
#include "world/reachable_world.h"

#include <cmath>

#include "core/court.h"
#include "world/snapshot.h"

namespace {

// The game's own limits, as the step leaves them after any tick.
const double kFreezeAfterPoint = 0.25;       // the longest freeze: a point's, or a switch's
// These repeat values set in game_step.cpp and play_tick.cpp. If one changes there but not here,
// worlds the game makes are refused.
const double kComputerPauseAfterHit = 0.1;   // the computer's pause, set by a hit
const double kHitLockSeconds = 0.1;          // a lock older than this is let go at the commit
const double kFullSpin = 100.0;              // a deflection's spin is 100 times a sine

bool sameKeys(const ControlKeys& a, const ControlKeys& b) {
    return a.left == b.left && a.right == b.right && a.jump == b.jump;
}

// The rules' comparisons: the right edge, x + radius, at most the court's width.
bool withinWalls(double x, double radius) { return x >= radius && x + radius <= kCourtWidth; }
bool onTheCourt(double x) { return x >= 0.0 && x <= kCourtWidth; }

const char* netOutOfReach(const Net& net) {
    // Exact equality: Game builds the net from these constants and the step never moves it.
    const bool fixed = net.left == kNetLeftColumn && net.right == kNetRightColumn && net.bottom == 0.0 &&
                       net.top == kNetHeight;
    return fixed ? nullptr : "the net is not where the court puts it";
}

const char* ballOutOfReach(const Ball& ball) {
    // Example: radius 20 passes, while 20.5, 0.5 or 300 fails. NaN fails every comparison.
    if (!(ball.radius >= 1.0 && ball.radius <= kLargestBallRadius && ball.radius == std::floor(ball.radius))) {
        return "the ball's radius is not a whole number of pixels the court can hold";
    }
    if (!withinWalls(ball.x, ball.radius) || !(ball.y > 0.0)) return "the ball is outside the court";
    if (!onTheCourt(ball.nextX) || !(ball.nextY >= 0.0)) return "the ball's next place is outside the court";
    if (!(std::fabs(ball.nextSpin) <= kFullSpin)) return "the ball spins faster than a hit can make it";
    const bool lockAge = ball.hitLockAge >= 0.0 && ball.hitLockAge <= kHitLockSeconds;
    // The lock's age lies in 0 to 0.1, and an unlocked ball's age must be exactly 0.
    if (!lockAge || (!ball.hitLock && ball.hitLockAge != 0.0)) return "the ball's hit lock is out of range";
    return nullptr;
}

const char* playerOutOfReach(const Player& player, const ControlKeys& keys) {
    if (player.radius != kPlayerRadius) return "a player's radius is not the court's";
    if (player.score < 0 || player.score > kMostScore) return "a score is out of range";
    if (!withinWalls(player.x, player.radius) || !(player.y >= 0.0)) return "a player is outside the court";
    if (!onTheCourt(player.nextX) || !(player.nextY >= 0.0)) return "a player's next place is outside the court";
    if (!sameKeys(player.keys, keys)) return "a player answers to another side's keys";
    return nullptr;
}

const char* wordsOutOfReach(const Game::Words& words) {
    for (const HitWord& word : words) {
        // A word shows where the ball was, its place cut to whole pixels.
        if (word.x < 0 || word.x > kCourtWidth || word.y < 0) return "a hit word is outside the court";
        if (word.fadeTime != kHitWordFadeSeconds || !(word.life <= word.fadeTime)) {
            return "a hit word's life is not one a hit gives";
        }
    }
    return nullptr;
}

}  // namespace

const char* worldOutOfReach(const Game& game) {
    // Example: a pauseTimer of 0.3 is refused. Any value at or below 0.25 passes, negatives
    // included, since a countdown ends past 0.
    if (!(game.pauseTimer <= kFreezeAfterPoint)) return "play is frozen longer than the game freezes it";
    if (!(game.aiDelay <= kComputerPauseAfterHit)) return "the computer waits longer than a hit makes it";
    if (!sameKeys(game.leftKeys, kLeftPlayerKeys) || !sameKeys(game.rightKeys, kRightPlayerKeys)) {
        return "the computer presses another side's keys";
    }
    // All five checks run to build the list. The first non-null reason in this order is returned.
    for (const char* problem : {netOutOfReach(game.net), ballOutOfReach(game.ball),
                                playerOutOfReach(game.players[0], kLeftPlayerKeys),
                                playerOutOfReach(game.players[1], kRightPlayerKeys), wordsOutOfReach(game.words)}) {
        if (problem) return problem;
    }
    return nullptr;
}

std::optional<Game> decodeReachableWorld(const std::uint8_t* bytes, std::size_t size, const char*& problem) {
    std::optional<Game> game = decodeSnapshot(bytes, size, problem);
    // problem keeps decodeSnapshot's reason when decoding failed. It is overwritten only for a
    // decoded world, and left nullptr when that world is in reach.
    if (game && (problem = worldOutOfReach(*game)) != nullptr) return std::nullopt;
    return game;
}
