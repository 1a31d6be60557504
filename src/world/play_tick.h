#pragma once

#include "core/key_list.h"
#include "world/game.h"
#include "world/play_keys.h"

// The world's part of a tick, decided by the world, the keys and dt alone:
// the movement keys into keyList (in PlayKeys' order, the list's old contents
// dropped, its storage kept), the away codes into the away flags, then the
// computer switches 9 and 0, then the step. The shell runs it between its own keys and the frame; online play runs
// it again from a snapshot with keys that came late.
void playTick(Game& game, PlayKeys keys, double dt, KeyList& keyList);
