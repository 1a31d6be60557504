#pragma once

#include <array>
#include <vector>

#include "world/play_keys.h"

// The keys a script holds in one tick, looked up by code in a table: the shell
// asks about a dozen keys every tick.
class HeldKeys {
public:
    // Every key of the keyboard, and the away codes of a match's record above them.
    static constexpr int kCodesKept = 256;

    // The codes held from now on, in place of the last tick's. Codes no tick
    // answers to are never asked about and are left out.
    void hold(const std::vector<int>& codes);
    bool isDown(int code) const { return code >= 0 && code < kCodesKept && down[code]; }

private:
    static_assert(ALLEGRO_KEY_MAX <= kCodesKept && kLeftAwayCode < kCodesKept && kRightAwayCode < kCodesKept,
                  "every code a tick answers to is kept");
    std::array<bool, kCodesKept> down{};
    std::vector<int> held;  // the codes set in down, to clear them again
};
