#pragma once

#include <cstdint>

#include <allegro5/keycodes.h>

// What the runtime needs from where it runs: a clock, rest, the keys held,
// the gamepads and a place to show frames. Each platform (native, browser)
// gives its own files for these; nothing else in the runtime asks where it runs.
// What a platform keeps from one call to the next is its part of the
// runtime's state (state.h), not a variable of its own files.
namespace runtime::platform {

// Seconds on a steady clock since the runtime started.
double secondsSinceStart();
void rest(double seconds);

// down[code] is true for each key held now.
void readKeys(bool (&down)[ALLEGRO_KEY_MAX]);

// Makes ready to show frames of width x height; false when it cannot.
bool openScreen(int width, int height);
void setScreenTitle(const char* title);
// Shows a frame of RGBA bytes, width x height, rows `pitch` bytes apart, as
// opaque: its alpha bytes are not looked at, and may be stale.
void showFrame(const uint8_t* pixels, int width, int height, int pitch);
// Fills the screen, or goes back to a window; false when it cannot.
bool setFullScreen(bool on);

// Gamepads, each in a slot of its own for as long as it stays connected.
inline constexpr int kPadSlots = 16;
inline constexpr int kPadSticks = 4;
inline constexpr int kPadButtons = 32;
struct PadReading {
    int sticks = 0;  // each of two axes, x then y, -1 to 1
    float axis[kPadSticks][2] = {};
    bool digital[kPadSticks] = {};  // a direction pad reported as a stick
    int buttons = 0;
    bool down[kPadButtons] = {};
};
bool padConnected(int slot);
// What the pad in `slot` holds now; nothing held when the slot is empty.
PadReading readPad(int slot);
// True once after pads have been plugged in or unplugged.
bool padsChanged();

}  // namespace runtime::platform
