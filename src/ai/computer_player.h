#pragma once

#include "bodies/ball.h"
#include "bodies/player.h"
#include "core/control_keys.h"
#include "core/key_list.h"

// Presses a player's keys the way a person would: appends at most one
// direction code and then at most the jump code to the tick's list.
void steerComputerPlayer(const ControlKeys& keys, KeyList& keyList, const Ball& ball,
                         const Player& player);
