#pragma once

#include <array>
#include <vector>

#include <allegro5/keycodes.h>

// The keys a script holds in one tick, looked up by code in a table: the shell
// asks about a dozen keys every tick.
class HeldKeys {
public:
    // The codes held from now on, in place of the last tick's. Codes of no key
    // are never asked about and are left out.
    void hold(const std::vector<int>& codes);
    bool isDown(int code) const { return code >= 0 && code < ALLEGRO_KEY_MAX && down[code]; }

private:
    std::array<bool, ALLEGRO_KEY_MAX> down{};
    std::vector<int> held;  // the codes set in down, to clear them again
};
