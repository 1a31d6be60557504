/*
 * Builds a keyboard state from the platform's key table, one bit per key code in 32-bit words.
 */
#include <allegro5/allegro.h>

#include "platform/platform.h"

bool al_install_keyboard() { return true; }

void al_get_keyboard_state(ALLEGRO_KEYBOARD_STATE* state) {
    bool down[ALLEGRO_KEY_MAX];
    runtime::platform::readKeys(down);
    state->display = nullptr;
    for (unsigned int& word : state->down) word = 0;
    for (int code = 0; code < ALLEGRO_KEY_MAX; ++code) {
        // Key code 33, for example, sets bit 1 of word 1.
        if (down[code]) state->down[code / 32] |= 1u << (code % 32);
    }
}

bool al_key_down(const ALLEGRO_KEYBOARD_STATE* state, int keycode) {
    // Codes out of range read as up instead of indexing past the words.
    if (keycode < 0 || keycode >= ALLEGRO_KEY_MAX) return false;
    return (state->down[keycode / 32] >> (keycode % 32)) & 1u;
}
