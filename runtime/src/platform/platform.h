#pragma once

#include <cstdint>

#include <allegro5/keycodes.h>

// What the runtime needs from where it runs: a clock, rest, the keys held
// and a place to show frames. Each platform (native, browser) gives its own
// files for these; nothing else in the runtime asks where it runs.
namespace runtime::platform {

// Seconds on a steady clock since the runtime started.
double secondsSinceStart();
void rest(double seconds);

// down[code] is true for each key held now.
void readKeys(bool (&down)[ALLEGRO_KEY_MAX]);

// Makes ready to show frames of width x height; false when it cannot.
bool openScreen(int width, int height);
void setScreenTitle(const char* title);
// Shows a frame of RGBA bytes, width x height, rows `pitch` bytes apart.
void showFrame(const uint8_t* pixels, int width, int height, int pitch);

}  // namespace runtime::platform
