#include "devices/gamepad.h"

#include <cstddef>

namespace {

// The main stick and every direction pad steer. Other sticks (a second stick,
// analogue triggers that rest at one end) press nothing.
bool steers(const PadState& pad, std::size_t index) { return index == 0 || pad.sticks[index].digital; }

bool buttonDown(const PadState& pad, int button) {
    return static_cast<std::size_t>(button) < pad.buttons.size() && pad.buttons[button];
}

}  // namespace

KeyList padKeyCodes(const PadState& pad, const PadBinding& binding) {
    bool left = false, right = false, up = false;
    for (std::size_t i = 0; i < pad.sticks.size(); ++i) {
        if (!steers(pad, i)) continue;
        const PadStick& stick = pad.sticks[i];
        left = left || stick.x < -kStickDeadZone;
        right = right || stick.x > kStickDeadZone;
        up = up || stick.y < -kStickDeadZone;
    }
    KeyList codes;
    if (left) codes.push_back(binding.keys.left);
    if (right) codes.push_back(binding.keys.right);
    if (up || buttonDown(pad, kJumpButton)) codes.push_back(binding.keys.jump);
    if (buttonDown(pad, kComputerSwitchButton)) codes.push_back(binding.computerSwitchKey);
    return codes;
}
