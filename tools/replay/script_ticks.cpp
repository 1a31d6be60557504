/*
 * Pulls lines until one is a tick or malformed. A cut-short line counts as malformed without
 * parsing its partial text, and a tick's keys are held before it returns.
 */
#include "replay/script_ticks.h"

ScriptTicks::Next ScriptTicks::next() {
    while (reader.next(current)) {
        const ReplayLine kind =
            current.tooLong ? ReplayLine::Malformed : parser.parse(current.text, tick);
        if (kind == ReplayLine::Skip) continue;
        if (kind == ReplayLine::Malformed) return Next::Malformed;
        held.hold(tick.heldKeys);
        return Next::Tick;
    }
    return Next::End;
}
