#pragma once

#include <array>
#include <functional>
#include <vector>

#include "core/key_list.h"
#include "devices/gamepad.h"
#include "tick/tick.h"

// A connected pad, as the driver hands it out; only compared and passed back.
using PadId = void*;

// The first pad plays the left player, the second the right. A pad keeps its
// side while it stays connected, whatever is plugged or unplugged beside it;
// a pad plugged in takes the first free side.
class Gamepads {
public:
    // Seats the pads connected now: called at start-up and after every change.
    void seat(const std::vector<PadId>& connected);

    // Reads each seated pad (read gives its state) into the keys held this tick.
    void sample(const std::function<PadState(PadId)>& read);

    // Whether a seated pad held this key code at the last sample.
    bool keyDown(int code) const;

    std::array<PadId, 2> seats{};  // [0] the left player's, [1] the right's; null when free
    KeyList held;
};

// A key is down when it is held on the keyboard or a seated pad holds it: a
// key and its button held together are one key down, and the key list keeps
// the keyboard's order. Both are read at each call, so they must outlive the result.
KeyDown keyboardOrPads(const KeyDown& keyboard, const Gamepads& pads);
