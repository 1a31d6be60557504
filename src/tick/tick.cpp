/*
 * Runs one tick of the shell. It empties keyList and quits on Escape, then applies the screen's
 * keys to the scenery. It hands the world's keys to playTick and finally draws, unless painting
 * says Skip.
 */
#include "tick/tick.h"

#include <allegro5/keycodes.h>

#include "core/maths.h"
#include "core/truncate.h"
#include "world/play_tick.h"

namespace {

// Key 3's seed is pi^11 / dt: a tick length that varies a little gives
// another colour.
constexpr double kPiToTheEleventh = piToThePower(11);

}  // namespace

void applyScreenKeys(Scenery& scenery, const KeyDown& keyDown, double dt) {
    if (keyDown(ALLEGRO_KEY_2)) scenery.raiseFadeRate(dt);
    if (keyDown(ALLEGRO_KEY_1)) scenery.lowerFadeRate(dt);
    if (keyDown(ALLEGRO_KEY_4)) scenery.reloadBackground();
    if (keyDown(ALLEGRO_KEY_3)) scenery.paintBackground(backgroundSeedForTick(dt));
}

// With dt = 1/120, the seed is about 294204 × 120, roughly 35.3 million, well inside the int
// range.
int backgroundSeedForTick(double dt) { return truncateToInt(kPiToTheEleventh / dt); }

TickEnd runTick(Game& game, Scenery& scenery, KeyList& keyList, const KeyDown& keyDown, double dt,
                FramePainting painting) {
    keyList.clear();
    if (keyDown(ALLEGRO_KEY_ESCAPE)) return TickEnd::Quit;
    applyScreenKeys(scenery, keyDown, dt);
    playTick(game, PlayKeys::read(keyDown), dt, keyList);
    if (painting == FramePainting::Paint) scenery.draw(game, dt);
    return TickEnd::Continue;
}
