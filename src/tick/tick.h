#pragma once

#include <functional>

#include "core/key_list.h"
#include "render/scenery.h"
#include "world/game.h"

// Answers whether a key (an Allegro key code) is down in this tick's snapshot.
using KeyDown = std::function<bool(int keyCode)>;

enum class TickEnd { Continue, Quit };
enum class FramePainting { Paint, Skip };

// One tick of the shell: Escape; the screen's keys (2, 1, 4, 3), which touch
// only the scenery; the world's part (world/play_tick.h: the movement keys
// into keyList, the computer switches, the step); and (unless skipped) the
// frame. Timer, queue and flip are the caller's. keyList keeps its storage
// from tick to tick.
TickEnd runTick(Game& game, Scenery& scenery, KeyList& keyList, const KeyDown& keyDown, double dt,
                FramePainting painting = FramePainting::Paint);

// The screen's keys alone: 2 and 1 change the trails, 4 and 3 the background.
void applyScreenKeys(Scenery& scenery, const KeyDown& keyDown, double dt);

// The seed key 3 paints with: pi^11 / dt, truncated, held within the int range.
int backgroundSeedForTick(double dt);
