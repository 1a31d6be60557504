#pragma once

#include <vector>

#include <allegro5/allegro.h>

#include "devices/gamepad.h"
#include "devices/gamepads.h"

// Allegro's joystick driver behind the gamepads. Without it (no driver on this
// system) the game plays on with the keyboard alone.

// Starts the driver and registers its plug and unplug events on the queue.
// False, after one line on standard error, when there is no driver.
bool startGamepads(ALLEGRO_EVENT_QUEUE* queue, const char* program);

// The pads connected now, after the driver has taken in any change.
std::vector<PadId> connectedPads();

PadState readPad(PadId pad);
