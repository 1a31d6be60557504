#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "fuzz/invariants.h"
#include "fuzz/tick_source.h"
#include "render/scenery.h"
#include "tick/tick.h"
#include "world/game.h"

// Plays random ticks through the shell's own tick logic and checks the
// invariants after each one.

struct FuzzOptions {
    std::uint64_t seed = 0;
    long ticks = 0;
    FramePainting painting = FramePainting::Skip;
    TickLengths lengths = TickLengths::Mixed;
};

struct FuzzTotals {
    long ticks = 0;             // Escape ticks included
    double gameSeconds = 0.0;   // the sum of the tick lengths
    double longestTick = 0.0;
    long escapes = 0;
    long points = 0;
    long hits = 0;              // hit words made
    int mostLiveWords = 0;
    long longestRally = 0;      // the most ticks between two points
};

struct FuzzFailure {
    long tick;  // counted from 1
    TickInput input;
    Violations violations;
};

using TickChecker = std::function<Violations(const TickView& tick)>;

// Painting brings keys 3 and 4 into the random keys.
TickKinds tickKindsFor(const FuzzOptions& options);

// Plays options.ticks ticks, or up to the first tick that breaks an invariant.
std::optional<FuzzFailure> runFuzz(Game& game, Scenery& scenery, const FuzzOptions& options,
                                   FuzzTotals& totals, const TickChecker& check = checkTick);

// Writes the first `ticks` ticks of a seed as a replay script, "DT CODE ..."
// a line, each DT with 17 significant digits so it reads back as the same
// double. A tick that held Escape becomes a comment: the game ends such a tick
// before anything happens, and a replay would stop at it. False when a write
// fails.
bool writeReplayScript(std::FILE* file, std::uint64_t seed, TickKinds kinds, long ticks);

// The same into a file made or emptied at `path`, opened without waiting for
// a reader (see openForWriting); errno tells why when it gives false.
bool writeReplayScript(const std::string& path, std::uint64_t seed, TickKinds kinds, long ticks);

// What a failing run prints: the seed, the tick, each broken invariant with
// its numbers, and how to replay it.
std::string describeFailure(const FuzzOptions& options, const FuzzFailure& failure,
                            const std::string& scriptPath);
