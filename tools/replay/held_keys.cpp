/*
 * Clears only the last tick's codes through held, then sets each in-range new code.
 */
#include "replay/held_keys.h"

void HeldKeys::hold(const std::vector<int>& codes) {
    for (int code : held) down[code] = false;
    held.clear();
    for (int code : codes) {
        if (code < 0 || code >= kCodesKept) continue;
        down[code] = true;
        held.push_back(code);
    }
}
