#include "app/tick.h"

#include <array>

#include <allegro5/keycodes.h>

#include "core/control_keys.h"
#include "core/maths.h"
#include "core/truncate.h"

namespace {

// Key 3's seed is pi^11 / dt: a tick length that varies a little gives
// another colour.
constexpr double kPiToTheEleventh = piToThePower(11);
const double kComputerSwitchFreeze = 0.25;

// The right player's keys, then the left player's, each left before right, so
// a player holding both directions runs right (the last code wins).
constexpr std::array<int, 6> movementKeys(const ControlKeys& first, const ControlKeys& second) {
    return {first.left, first.right, first.jump, second.left, second.right, second.jump};
}
constexpr std::array<int, 6> kMovementKeys = movementKeys(kRightPlayerKeys, kLeftPlayerKeys);

void sampleMovementKeys(KeyList& keyList, const KeyDown& keyDown) {
    for (int code : kMovementKeys) {
        if (keyDown(code)) keyList.push_back(code);
    }
}

// The computer switches share the freeze countdown as their lock, so a held
// key flips its switch once per freeze rather than at every tick.
void toggleComputer(Game& game, bool& computerSwitch) {
    if (!(game.pauseTimer < 0.0)) return;
    computerSwitch = !computerSwitch;
    game.pauseTimer = kComputerSwitchFreeze;
}

void applySettingKeys(Game& game, const KeyDown& keyDown, double dt) {
    if (keyDown(ALLEGRO_KEY_2)) game.raiseFadeRate(dt);
    if (keyDown(ALLEGRO_KEY_1)) game.lowerFadeRate(dt);
    if (keyDown(ALLEGRO_KEY_4)) game.reloadBackground();
    if (keyDown(ALLEGRO_KEY_3)) game.paintBackground(backgroundSeedForTick(dt));
    if (keyDown(ALLEGRO_KEY_9)) toggleComputer(game, game.leftComputer);
    if (keyDown(ALLEGRO_KEY_0)) toggleComputer(game, game.rightComputer);
}

}  // namespace

int backgroundSeedForTick(double dt) { return truncateToInt(kPiToTheEleventh / dt); }

TickEnd runTick(Game& game, KeyList& keyList, const KeyDown& keyDown, double dt,
                FramePainting painting) {
    keyList.clear();
    if (keyDown(ALLEGRO_KEY_ESCAPE)) return TickEnd::Quit;
    sampleMovementKeys(keyList, keyDown);
    applySettingKeys(game, keyDown, dt);
    game.step(keyList, dt);
    if (painting == FramePainting::Paint) game.draw(dt);
    return TickEnd::Continue;
}
