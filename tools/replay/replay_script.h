#pragma once

#include <string>
#include <vector>

#include "world/game.h"

// One tick of a replay script: "DT CODE CODE ...".
struct ReplayTick {
    double dt = 0.0;
    std::vector<int> heldKeys;
};

enum class ReplayLine { Tick, Skip, Malformed };

// Reads one script line. Blank lines and lines starting with '#' are skipped;
// DT must be a finite, non-negative decimal and every code an int.
ReplayLine parseReplayLine(const std::string& line, ReplayTick& tick);

// The world after a tick, as one line of space-separated fields (no line end).
std::string traceLine(long tick, const Game& game);
