#include <emscripten.h>

#include <cstdint>

#include "platform/platform.h"
#include "state.h"

// The page's gamepads, through the browser's Gamepad API, in the slots the
// browser keeps them in (navigator.getGamepads()). A pad gives its first two axes
// (the left stick of a pad in the standard layout) as an analogue stick, and
// its buttons as the browser numbers them: 0 the lowest face button, 1 the
// right one; the standard layout's direction pad (buttons 12 to 15: up, down,
// left, right) also reads as a second, digital stick. A browser lists a pad
// only once a button on it has been pressed.
namespace runtime::platform {
namespace {

const int kAxes = 2;
const int kPadUp = 12, kPadDown = 13, kPadLeft = 14, kPadRight = 15;

// A browser without pads, or one that refuses them to the page (a host's
// permissions policy makes navigator.getGamepads throw), has none plugged in:
// whatever the browser throws while the pads are read, the keyboard plays on.

// The slots holding a connected pad, one bit each, slot 0 the lowest.
EM_JS(int, pagePadSlots, (int slots), {
    try {
        const pads = navigator.getGamepads();
        let bits = 0;
        for (let slot = 0; slot < Math.min(pads.length, slots); ++slot) {
            if (pads[slot] && pads[slot].connected) bits |= 1 << slot;
        }
        return bits;
    } catch (error) {
        return 0;
    }
});

// The first two axes of the pad in `slot` into axes[], each of its first
// `most` buttons into down[] (1 when pressed); returns how many buttons it
// has, or -1 when the slot is empty.
EM_JS(int, readPagePad, (int slot, float* axes, uint8_t* down, int most), {
    try {
        const pad = navigator.getGamepads()[slot];
        if (!pad || !pad.connected) return -1;
        for (let a = 0; a < 2; ++a) {
            const value = Number(pad.axes[a]);
            HEAPF32[(axes >> 2) + a] = a < pad.axes.length && Number.isFinite(value) ? value : 0;
        }
        const count = Math.min(pad.buttons.length, most);
        for (let b = 0; b < count; ++b) HEAPU8[down + b] = pad.buttons[b] && pad.buttons[b].pressed ? 1 : 0;
        return count;
    } catch (error) {
        return -1;
    }
});

}  // namespace

bool padConnected(int slot) {
    return slot >= 0 && slot < kPadSlots && (pagePadSlots(kPadSlots) >> slot & 1) != 0;
}

PadReading readPad(int slot) {
    PadReading pad;
    float axes[kAxes] = {};
    uint8_t down[kPadButtons] = {};
    const int buttons = readPagePad(slot, axes, down, kPadButtons);
    if (buttons < 0) return pad;
    pad.sticks = 1;
    pad.axis[0][0] = axes[0];
    pad.axis[0][1] = axes[1];
    pad.buttons = buttons;
    for (int b = 0; b < buttons; ++b) pad.down[b] = down[b] != 0;
    if (buttons > kPadRight) {
        pad.sticks = 2;
        pad.digital[1] = true;
        pad.axis[1][0] = static_cast<float>(pad.down[kPadRight] - pad.down[kPadLeft]);
        pad.axis[1][1] = static_cast<float>(pad.down[kPadDown] - pad.down[kPadUp]);
    }
    return pad;
}

// The browser announces pads with events of its own; looking at the slots
// each time is enough.
bool padsChanged() {
    int& slotsSeen = state().platform.padSlotsSeen;
    const int slots = pagePadSlots(kPadSlots);
    const bool changed = slots != slotsSeen;
    slotsSeen = slots;
    return changed;
}

}  // namespace runtime::platform
