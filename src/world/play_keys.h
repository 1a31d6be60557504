#pragma once

#include <array>
#include <cstdint>

#include <allegro5/keycodes.h>

#include "core/control_keys.h"

// Held in a key script for a side whose player has left an online match:
// codes above every key of the keyboard, so no keyboard ever holds them, and
// the local game's sides are never away.
inline constexpr int kLeftAwayCode = 250;
inline constexpr int kRightAwayCode = 251;
static_assert(kLeftAwayCode >= ALLEGRO_KEY_MAX && kRightAwayCode >= ALLEGRO_KEY_MAX,
              "the away codes are no key's");

// The keys held in one tick that the world answers to: the six movement keys,
// the two computer switches and the two away codes, one bit each. Two bytes a
// tick, so a run of ticks can be kept, sent or played again cheaply.
class PlayKeys {
public:
    // The codes, in the order the movement keys reach the step: the right
    // player's, then the left player's, each left before right, so a player
    // holding both directions runs right (the last code wins).
    static constexpr std::array<int, 10> kCodes = {
        kRightPlayerKeys.left, kRightPlayerKeys.right, kRightPlayerKeys.jump,
        kLeftPlayerKeys.left,  kLeftPlayerKeys.right,  kLeftPlayerKeys.jump,
        ALLEGRO_KEY_9,         ALLEGRO_KEY_0,
        kLeftAwayCode,         kRightAwayCode,
    };
    static constexpr int kMovementCodes = 6;
    static constexpr int kLeftSwitch = 6;   // kCodes[6], key 9
    static constexpr int kRightSwitch = 7;  // kCodes[7], key 0
    static constexpr int kLeftAway = 8;     // kCodes[8]
    static constexpr int kRightAway = 9;    // kCodes[9]

    // Holds the key of that code; a code the world does not answer to is left out.
    void hold(int code);
    bool holds(int code) const;
    bool holdsAt(int index) const { return (bits >> index) & 1u; }  // kCodes[index]

    // Holds each of kCodes for which isDown(code) is true.
    template <typename IsDown>
    static PlayKeys read(const IsDown& isDown) {
        PlayKeys keys;
        for (int i = 0; i < static_cast<int>(kCodes.size()); ++i) {
            if (isDown(kCodes[i])) keys.bits = static_cast<std::uint16_t>(keys.bits | (1u << i));
        }
        return keys;
    }

    std::uint16_t bits = 0;  // bit i: kCodes[i] held
};

static_assert(PlayKeys::kCodes.size() <= 16, "one bit a key in two bytes");
static_assert(PlayKeys::kCodes[PlayKeys::kLeftSwitch] == ALLEGRO_KEY_9 &&
                  PlayKeys::kCodes[PlayKeys::kRightSwitch] == ALLEGRO_KEY_0,
              "the switches follow the movement keys");
static_assert(PlayKeys::kCodes[PlayKeys::kLeftAway] == kLeftAwayCode &&
                  PlayKeys::kCodes[PlayKeys::kRightAway] == kRightAwayCode,
              "the away codes follow the switches");
