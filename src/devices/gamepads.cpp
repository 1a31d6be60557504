/*
 * Seats up to two pads and turns each seated pad's state into key codes every tick. seat keeps the
 * seats of pads still connected, fills free seats in connection order and empties held; sample
 * rebuilds held from the seated pads; keyDown and keyboardOrPads read held until the next sample.
 */
#include "devices/gamepads.h"

#include <algorithm>
#include <cstddef>

#include <allegro5/keycodes.h>

namespace {

const std::array<PadBinding, 2> kSeatBindings = {
    PadBinding{kLeftPlayerKeys, ALLEGRO_KEY_9},
    PadBinding{kRightPlayerKeys, ALLEGRO_KEY_0},
};

bool contains(const std::vector<PadId>& pads, PadId pad) {
    return std::find(pads.begin(), pads.end(), pad) != pads.end();
}

}  // namespace

void Gamepads::seat(const std::vector<PadId>& connected) {
    // Unseating comes first, so that sides freed here can take new pads in the loop below.
    for (PadId& seated : seats) {
        if (seated && !contains(connected, seated)) seated = nullptr;
    }
    for (PadId pad : connected) {
        if (std::find(seats.begin(), seats.end(), pad) != seats.end()) continue;
        const auto freeSeat = std::find(seats.begin(), seats.end(), nullptr);
        // With both seats taken, any further pads stay unseated.
        if (freeSeat == seats.end()) break;
        *freeSeat = pad;
    }
    // A pad that went away holds nothing from now on, not only from the next sample.
    held.clear();
}

void Gamepads::sample(const std::function<PadState(PadId)>& read) {
    held.clear();
    for (std::size_t side = 0; side < seats.size(); ++side) {
        if (!seats[side]) continue;
        const KeyList codes = padKeyCodes(read(seats[side]), kSeatBindings[side]);
        held.insert(held.end(), codes.begin(), codes.end());
    }
}

bool Gamepads::keyDown(int code) const {
    return std::find(held.begin(), held.end(), code) != held.end();
}

KeyDown keyboardOrPads(const KeyDown& keyboard, const Gamepads& pads) {
    return [&keyboard, &pads](int code) { return keyboard(code) || pads.keyDown(code); };
}
