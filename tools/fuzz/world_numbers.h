#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "world/game.h"

// The numbers of the world that the fuzzer's invariants read, copied out of a
// Game so that the state before a tick can be set beside the state after it.

struct BodyNumbers {
    double x, y, vx, vy;
    double nextX, nextY, nextVx, nextVy;
};

struct BallNumbers {
    BodyNumbers motion;
    double angle, nextAngle, nextSpin;
    double radius;
    bool hitLock;
    double hitLockAge;
};

struct PlayerNumbers {
    BodyNumbers motion;
    double radius;
    int score;
};

struct WordNumbers {
    int x, y;
    double life, fadeTime, angle, spin;
};

struct NetNumbers {
    double left, right, bottom, top;
};

// How the drawing state stands between two ticks.
struct DrawingRest {
    bool opaqueWhiteTint;
    bool targetIsFrameCanvas;
    bool gameBlender;  // add, source alpha, inverse source alpha
};

struct WorldNumbers {
    double pauseTimer;
    double aiDelay;
    int fadeRate;
    bool leftComputer;
    bool rightComputer;
    BallNumbers ball;
    PlayerNumbers players[2];  // [0] left, [1] right
    int playerCount;
    NetNumbers net;
    std::vector<WordNumbers> words;  // oldest first
    DrawingRest drawing;
    std::optional<std::uint64_t> canvas;  // the frame canvas's checksum, when taken
};

WorldNumbers readWorld(const Game& game);

// A checksum of the frame canvas's pixels: a tick that paints nothing leaves
// it as it was.
std::uint64_t frameCanvasChecksum();
