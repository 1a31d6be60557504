#pragma once

#include <cstdint>
#include <vector>

#include "online/protocol.h"

// A side's input byte as the keys of the local game's keyboard: a match's
// confirmed inputs, written as a key script, replay to the same states.
namespace online {

// Held in a key script for a side whose player is gone: codes above every
// key of the keyboard, so no keyboard holds them.
inline constexpr int kLeftAwayCode = 250;
inline constexpr int kRightAwayCode = 251;

// Appends the codes the input holds for that side: run left, run right,
// jump, the side's computer switch, then away.
void appendHeldCodes(Side side, std::uint8_t input, std::vector<int>& codes);

}  // namespace online
