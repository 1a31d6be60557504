#pragma once

#include <cstdint>
#include <vector>

#include "online/protocol.h"
#include "world/play_keys.h"

// A side's input byte as the keys of the local game's keyboard: a match's
// confirmed inputs, written as a key script, replay to the same states. An
// away side holds the world's away code for it (kLeftAwayCode, kRightAwayCode).
namespace online {

// Calls hold(code) for each code the input holds for that side, in this
// order: run left, run right, jump, the side's computer switch, away.
template <typename Hold>
void forEachHeldCode(Side side, std::uint8_t input, Hold hold);

// Appends the codes the input holds for that side.
void appendHeldCodes(Side side, std::uint8_t input, std::vector<int>& codes);

// Both sides' inputs as the keys the world answers to.
PlayKeys matchKeys(std::uint8_t leftInput, std::uint8_t rightInput);

// What the local game's keys say about one side's input: either set of
// movement keys runs and jumps (a player at the other end plays with either),
// 9 or 0 is the side's own computer switch. keyDown(code) answers for a key.
template <typename KeyDown>
std::uint8_t inputFromKeys(const KeyDown& keyDown);

namespace detail {
struct SideCodes {
    ControlKeys movement;
    int computerSwitch;
    int away;
};
inline constexpr SideCodes kSideCodes[2] = {
    {kLeftPlayerKeys, ALLEGRO_KEY_9, kLeftAwayCode},
    {kRightPlayerKeys, ALLEGRO_KEY_0, kRightAwayCode},
};
}  // namespace detail

template <typename Hold>
void forEachHeldCode(Side side, std::uint8_t input, Hold hold) {
    const detail::SideCodes& codes = detail::kSideCodes[static_cast<int>(side)];
    if (input & input::kRunLeft) hold(codes.movement.left);
    if (input & input::kRunRight) hold(codes.movement.right);
    if (input & input::kJump) hold(codes.movement.jump);
    if (input & input::kComputerSwitch) hold(codes.computerSwitch);
    if (input & input::kAway) hold(codes.away);
}

template <typename KeyDown>
std::uint8_t inputFromKeys(const KeyDown& keyDown) {
    std::uint8_t input = 0;
    for (const detail::SideCodes& codes : detail::kSideCodes) {
        if (keyDown(codes.movement.left)) input |= input::kRunLeft;
        if (keyDown(codes.movement.right)) input |= input::kRunRight;
        if (keyDown(codes.movement.jump)) input |= input::kJump;
        if (keyDown(codes.computerSwitch)) input |= input::kComputerSwitch;
    }
    return input;
}

}  // namespace online
