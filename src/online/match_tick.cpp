/*
 * Turns both sides' input bytes into keys with matchKeys and plays one world tick of kTickSeconds.
 */
#include "online/match_tick.h"

#include "core/tick_rate.h"
#include "online/side_keys.h"
#include "world/play_tick.h"

namespace online {

void playMatchTick(Game& game, std::uint8_t leftInput, std::uint8_t rightInput, KeyList& keyList) {
    playTick(game, matchKeys(leftInput, rightInput), kTickSeconds, keyList);
}

}  // namespace online
