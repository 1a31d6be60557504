#pragma once

#include <string>
#include <vector>

#include "fuzz/world_numbers.h"

// Rules of the game that must hold after every tick, whatever keys are held
// and however long the tick is. Each is checked from the world's numbers
// before and after one tick of the shell (runTick).

// What one tick was given.
struct TickInput {
    double dt = 0.0;
    std::vector<int> held;  // the codes held down in the tick's keyboard snapshot
    bool holds(int code) const;
};

struct TickView {
    const WorldNumbers& before;
    const TickInput& input;
    const WorldNumbers& after;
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
