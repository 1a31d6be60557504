#pragma once

#include <allegro5/keycodes.h>

// The three codes a player answers to.
struct ControlKeys {
    int left;
    int right;
    int jump;
};

inline constexpr ControlKeys kLeftPlayerKeys{ALLEGRO_KEY_A, ALLEGRO_KEY_D, ALLEGRO_KEY_W};
inline constexpr ControlKeys kRightPlayerKeys{ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP};
