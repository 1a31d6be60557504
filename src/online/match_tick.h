#pragma once

#include <cstdint>

#include "core/key_list.h"
#include "world/game.h"

// One tick of an online match: both sides' input bytes become the keys their
// keyboards would hold (side_keys.h), then the world's part of a tick runs for
// exactly kTickSeconds. The players' sessions, the server's referee and a
// replay of the match's record all play the same ticks through it, so they
// all reach the same states.
namespace online {

void playMatchTick(Game& game, std::uint8_t leftInput, std::uint8_t rightInput, KeyList& keyList);

}  // namespace online
