#include "world/play_tick.h"

namespace {

const double kComputerSwitchFreeze = 0.25;

// The computer switches share the freeze countdown as their lock, so a held
// key flips its switch once per freeze rather than at every tick. A freeze
// that has run out, down to exactly 0 included, holds them no longer: ticks of
// exactly 1/120 s count 0.25 down to 0 and no further.
void toggleComputer(Game& game, bool& computerSwitch) {
    if (!(game.pauseTimer <= 0.0)) return;
    computerSwitch = !computerSwitch;
    game.pauseTimer = kComputerSwitchFreeze;
}

}  // namespace

void playTick(Game& game, PlayKeys keys, double dt, KeyList& keyList) {
    keyList.clear();
    for (int i = 0; i < PlayKeys::kMovementCodes; ++i) {
        if (keys.holdsAt(i)) keyList.push_back(PlayKeys::kCodes[i]);
    }
    game.leftAway = keys.holdsAt(PlayKeys::kLeftAway);
    game.rightAway = keys.holdsAt(PlayKeys::kRightAway);
    if (keys.holdsAt(PlayKeys::kLeftSwitch)) toggleComputer(game, game.leftComputer);
    if (keys.holdsAt(PlayKeys::kRightSwitch)) toggleComputer(game, game.rightComputer);
    game.step(keyList, dt);
}
