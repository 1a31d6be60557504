#pragma once

#include <array>
#include <cstdint>

#include <allegro5/keycodes.h>

#include "core/control_keys.h"

// The keys held in one tick that the world answers to: the six movement keys
// and the two computer switches, one bit each. A byte a tick, so a run of
// ticks can be kept, sent or played again cheaply.
class PlayKeys {
public:
    // The codes, in the order the movement keys reach the step: the right
    // player's, then the left player's, each left before right, so a player
    // holding both directions runs right (the last code wins).
    static constexpr std::array<int, 8> kCodes = {
        kRightPlayerKeys.left, kRightPlayerKeys.right, kRightPlayerKeys.jump,
        kLeftPlayerKeys.left,  kLeftPlayerKeys.right,  kLeftPlayerKeys.jump,
        ALLEGRO_KEY_9,         ALLEGRO_KEY_0,
    };
    static constexpr int kMovementCodes = 6;
    static constexpr int kLeftSwitch = 6;   // kCodes[6], key 9
    static constexpr int kRightSwitch = 7;  // kCodes[7], key 0

    // Holds the key of that code; a code the world does not answer to is left out.
    void hold(int code);
    bool holds(int code) const;
    bool holdsAt(int index) const { return (bits >> index) & 1u; }  // kCodes[index]

    // Holds each of kCodes for which isDown(code) is true.
    template <typename IsDown>
    static PlayKeys read(const IsDown& isDown) {
        PlayKeys keys;
        for (int i = 0; i < static_cast<int>(kCodes.size()); ++i) {
            if (isDown(kCodes[i])) keys.bits = static_cast<std::uint8_t>(keys.bits | (1u << i));
        }
        return keys;
    }

    std::uint8_t bits = 0;  // bit i: kCodes[i] held
};

static_assert(PlayKeys::kCodes.size() <= 8, "one bit a key in a byte");
static_assert(PlayKeys::kCodes[PlayKeys::kLeftSwitch] == ALLEGRO_KEY_9 &&
                  PlayKeys::kCodes[PlayKeys::kRightSwitch] == ALLEGRO_KEY_0,
              "the switches follow the movement keys");
