/*
 * Wraps Allegro's joystick calls. startGamepads installs the driver and routes its events to the
 * queue, connectedPads lists the joysticks as PadIds for Gamepads::seat, and readPad turns one
 * joystick's state into the PadState that padKeyCodes reads.
 */
#include "devices/joysticks.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

bool startGamepads(ALLEGRO_EVENT_QUEUE* queue, const char* program) {
    if (!al_install_joystick()) {
        std::fprintf(stderr, "%s: no gamepads: cannot start Allegro's joystick driver\n", program);
        return false;
    }
    al_register_event_source(queue, al_get_joystick_event_source());
    return true;
}

std::vector<PadId> connectedPads() {
    al_reconfigure_joysticks();
    std::vector<PadId> pads;
    const int count = al_get_num_joysticks();
    for (int i = 0; i < count; ++i) {
        if (ALLEGRO_JOYSTICK* joystick = al_get_joystick(i)) pads.push_back(joystick);
    }
    return pads;
}

PadState readPad(PadId pad) {
    ALLEGRO_JOYSTICK* joystick = static_cast<ALLEGRO_JOYSTICK*>(pad);
    ALLEGRO_JOYSTICK_STATE state;
    al_get_joystick_state(joystick, &state);
    PadState read;
    // Counts are capped at the state struct's arrays, so a pad reporting more sticks than Allegro
    // stores is read only that far.
    const int sticks = std::min<int>(al_get_joystick_num_sticks(joystick), std::size(state.stick));
    for (int s = 0; s < sticks; ++s) {
        // A one-axis stick reads y as 0, inside the dead zone, so it never jumps.
        const bool hasY = al_get_joystick_num_axes(joystick, s) > 1;
        const bool digital = (al_get_joystick_stick_flags(joystick, s) & ALLEGRO_JOYFLAG_DIGITAL) != 0;
        read.sticks.push_back({state.stick[s].axis[0], hasY ? state.stick[s].axis[1] : 0.0f, digital});
    }
    const int buttons = std::min<int>(al_get_joystick_num_buttons(joystick), std::size(state.button));
    for (int b = 0; b < buttons; ++b) read.buttons.push_back(state.button[b] != 0);
    return read;
}
