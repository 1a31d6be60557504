#pragma once

#include <vector>

#include "core/control_keys.h"
#include "core/key_list.h"

// A gamepad as the game reads it, in the driver's own order: the first stick
// is the main one, and button 0 the lowest face button.
struct PadStick {
    float x;  // -1 left to 1 right
    float y;  // -1 up to 1 down
    bool digital;  // a direction pad reported as a stick
};

struct PadState {
    std::vector<PadStick> sticks;
    std::vector<bool> buttons;
};

// The keys a pad stands in for: its player's three and that side's computer switch.
struct PadBinding {
    ControlKeys keys;
    int computerSwitchKey;
};

inline constexpr int kJumpButton = 0;
inline constexpr int kComputerSwitchButton = 1;

// A stick has to be pushed past this to count as a key held, so a stick at
// rest, or pushed one way and a little off to the side, presses nothing else.
inline constexpr float kStickDeadZone = 0.5f;

// The key codes the pad holds down: left and right on the main stick or a
// direction pad run, up or the jump button jumps, the other button switches.
KeyList padKeyCodes(const PadState& pad, const PadBinding& binding);
