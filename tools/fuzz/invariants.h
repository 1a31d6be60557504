#pragma once

#include <string>
#include <vector>

#include "fuzz/screen_numbers.h"
#include "world/game.h"

// Rules of the game that must hold after every tick, whatever keys are held
// and however long the tick is. Each is checked from copies of the world, and
// the screen's numbers, before and after one tick of the shell (runTick).

// What one tick was given.
struct TickInput {
    double dt = 0.0;
    std::vector<int> held;  // the codes held down in the tick's keyboard snapshot
    bool holds(int code) const;
};

struct TickView {
    const Game& before;
    const ScreenNumbers& screenBefore;
    const TickInput& input;
    const Game& after;
    const ScreenNumbers& screenAfter;
};

struct Violation {
    std::string invariant;
    std::string values;  // the numbers that break it
};
using Violations = std::vector<Violation>;

struct InvariantRule {
    const char* name;
    const char* rule;  // one line: the rule it follows from
};

// Every invariant, in the order they are checked.
const std::vector<InvariantRule>& invariantRules();

// Checks every invariant against one tick; empty when all hold.
Violations checkTick(const TickView& tick);

// The hit words the tick made: the words past those that outlived its ageing.
int newWordCount(const TickView& tick);

// The most hit words that can be alive at once. A word lives until its
// ageing has passed 1.8 s of unfrozen time, and the hit lock lets at most one
// new word through per 0.1 s: one word at each tenth of a second of that span,
// both ends counted. (The lock's strict test makes it eighteen with exact
// sums; the summed tick lengths round.)
inline constexpr int kMostLiveWords = 19;
static_assert(kMostLiveWords <= static_cast<int>(Game::kMostWords),
              "the world must have a place for every word that can be alive");
