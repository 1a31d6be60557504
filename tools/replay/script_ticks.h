#pragma once

#include "replay/held_keys.h"
#include "replay/replay_script.h"
#include "replay/script_reader.h"

// The ticks of a key script: each line read, parsed and its keys held, blank
// lines and comments passed over.
class ScriptTicks {
public:
    enum class Next { Tick, Malformed, End };

    explicit ScriptTicks(int fd) : reader(fd) {}

    // Tick: dt() and keys() are this tick's. Malformed: line() is the bad one.
    // End: the input is over, or reading failed (readError() then says why).
    Next next();

    double dt() const { return tick.dt; }
    const HeldKeys& keys() const { return held; }
    const ScriptLine& line() const { return current; }
    int readError() const { return reader.error(); }

private:
    ScriptReader reader;
    ReplayParser parser;
    ReplayTick tick;
    HeldKeys held;
    ScriptLine current;
};
