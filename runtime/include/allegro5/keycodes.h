#pragma once

// Key codes: letters from 1, then digits, the keypad, the function keys and
// Escape; the arrows further on. Only the keys the game reads are named here,
// at the values replay scripts are written in.
enum {
    ALLEGRO_KEY_A = 1,
    ALLEGRO_KEY_D = 4,
    ALLEGRO_KEY_W = 23,
    ALLEGRO_KEY_0 = 27,
    ALLEGRO_KEY_1 = 28,
    ALLEGRO_KEY_2 = 29,
    ALLEGRO_KEY_3 = 30,
    ALLEGRO_KEY_4 = 31,
    ALLEGRO_KEY_9 = 36,
    ALLEGRO_KEY_F11 = 57,
    ALLEGRO_KEY_ESCAPE = 59,
    ALLEGRO_KEY_ENTER = 67,
    ALLEGRO_KEY_LEFT = 82,
    ALLEGRO_KEY_RIGHT = 83,
    ALLEGRO_KEY_UP = 84,
    ALLEGRO_KEY_PAD_ENTER = 91,
    ALLEGRO_KEY_ALT = 219,
    ALLEGRO_KEY_ALTGR = 220,
    // One past the highest code: the size of a table indexed by key code. The
    // random keys of the fuzzer are drawn below it, so it keeps this value.
    ALLEGRO_KEY_MAX = 227,
};
