/*
 * Presents the platform's pad slots as joysticks: one fixed handle per slot and a list of the
 * connected handles in slot order, which al_get_joystick indexes. The joystick event source polls
 * the platform on each queue read and emits a configuration event when pads change, but the list
 * is only refreshed by al_reconfigure_joysticks. Every state or count query reads the pad afresh
 * through reading, so it reflects the pad now rather than when the list was built.
 */
#include <allegro5/allegro.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "events.h"
#include "platform/platform.h"
#include "state.h"

namespace {

// A pressed button reads as this value, an unpressed one as 0.
const int kButtonDown = 32767;

using Joysticks = runtime::RuntimeState::Joysticks;

Joysticks& joysticks() { return runtime::state().joysticks; }

// A pad plugged in or unplugged becomes one configuration event.
void pollPads() {
    // Only emits the event; the connected list stays as it was until al_reconfigure_joysticks.
    if (!runtime::platform::padsChanged()) return;
    ALLEGRO_EVENT event{};
    event.joystick.type = ALLEGRO_EVENT_JOYSTICK_CONFIGURATION;
    event.joystick.source = &joysticks().events;
    runtime::emitEvent(joysticks().events, event);
}

// Takes in the pads connected now; true when that changed anything.
bool takeInPads(Joysticks& all) {
    // Copied so the new list can be compared with it; a pad moving to another slot changes the
    // list too.
    const std::vector<ALLEGRO_JOYSTICK*> before = all.connected;
    all.connected.clear();
    for (ALLEGRO_JOYSTICK& handle : all.handles) {
        handle.connected = runtime::platform::padConnected(handle.slot);
        if (handle.connected) all.connected.push_back(&handle);
    }
    return all.connected != before;
}

// What a connected pad holds, its counts kept within what a state can hold;
// nothing for a pad that has gone.
runtime::platform::PadReading reading(const ALLEGRO_JOYSTICK* joystick) {
    // A null or unplugged handle gives a value-initialised reading, so its stick and button counts
    // are zero.
    if (!joystick || !joystick->connected) return {};
    runtime::platform::PadReading pad = runtime::platform::readPad(joystick->slot);
    // Clamped so the loops below never index past the reading's own arrays.
    pad.sticks = std::clamp(pad.sticks, 0, runtime::platform::kPadSticks);
    pad.buttons = std::clamp(pad.buttons, 0, runtime::platform::kPadButtons);
    return pad;
}

}  // namespace

bool al_install_joystick() {
    Joysticks& all = joysticks();
    // A second call changes nothing, keeping the handles and the list.
    if (all.installed) return true;
    all.installed = true;
    all.events.poll = pollPads;
    // Slot numbers are set before takeInPads asks the platform about each slot.
    for (int slot = 0; slot < runtime::platform::kPadSlots; ++slot) all.handles[slot].slot = slot;
    takeInPads(all);
    return true;
}

ALLEGRO_EVENT_SOURCE* al_get_joystick_event_source() {
    return joysticks().installed ? &joysticks().events : nullptr;
}

// False both before installation and when no pad changed.
bool al_reconfigure_joysticks() { return joysticks().installed && takeInPads(joysticks()); }

int al_get_num_joysticks() { return static_cast<int>(joysticks().connected.size()); }

ALLEGRO_JOYSTICK* al_get_joystick(int number) {
    const std::vector<ALLEGRO_JOYSTICK*>& connected = joysticks().connected;
    // Numbers index the connected list, 0 to count - 1; anything else gives null.
    if (number < 0 || number >= static_cast<int>(connected.size())) return nullptr;
    return connected[static_cast<size_t>(number)];
}

void al_get_joystick_state(ALLEGRO_JOYSTICK* joystick, ALLEGRO_JOYSTICK_STATE* state) {
    if (!state) return;
    *state = {};
    const runtime::platform::PadReading pad = reading(joystick);
    const int sticks = std::min<int>(pad.sticks, std::size(state->stick));
    for (int s = 0; s < sticks; ++s) {
        // Axes are clamped to [-1, 1]; a reading of 1.2 becomes 1.
        state->stick[s].axis[0] = std::clamp(pad.axis[s][0], -1.0f, 1.0f);
        state->stick[s].axis[1] = std::clamp(pad.axis[s][1], -1.0f, 1.0f);
    }
    const int buttons = std::min<int>(pad.buttons, std::size(state->button));
    for (int b = 0; b < buttons; ++b) state->button[b] = pad.down[b] ? kButtonDown : 0;
}

int al_get_joystick_num_sticks(ALLEGRO_JOYSTICK* joystick) {
    // Reads the pad now, so a pad unplugged since the last reconfigure reports 0.
    return std::min<int>(reading(joystick).sticks, std::size(ALLEGRO_JOYSTICK_STATE{}.stick));
}

int al_get_joystick_num_axes(ALLEGRO_JOYSTICK* joystick, int stick) {
    return stick >= 0 && stick < al_get_joystick_num_sticks(joystick) ? 2 : 0;
}

int al_get_joystick_num_buttons(ALLEGRO_JOYSTICK* joystick) {
    return std::min<int>(reading(joystick).buttons, std::size(ALLEGRO_JOYSTICK_STATE{}.button));
}

int al_get_joystick_stick_flags(ALLEGRO_JOYSTICK* joystick, int stick) {
    const runtime::platform::PadReading pad = reading(joystick);
    // Checked against this reading's clamped count, so a stick beyond it gives no flags.
    if (stick < 0 || stick >= pad.sticks) return 0;
    return pad.digital[stick] ? ALLEGRO_JOYFLAG_DIGITAL : ALLEGRO_JOYFLAG_ANALOGUE;
}
