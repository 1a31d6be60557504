// The world linked alone, as a program with no screen (a match server) links
// it: no Allegro and no runtime library. Plays a minute of the computer
// against itself, then again from a snapshot in the middle, and checks that
// both end in the same world.
#include <cstdio>
#include <vector>

#include "core/tick_rate.h"
#include "world/play_tick.h"
#include "world/snapshot.h"

int main() {
    const int kTicks = 60 * kTicksPerSecond;
    Game world(20.0);
    world.leftComputer = world.rightComputer = true;
    KeyList keyList;
    std::vector<std::uint8_t> middle;
    for (int tick = 1; tick <= kTicks; ++tick) {
        playTick(world, PlayKeys{}, kTickSeconds, keyList);
        if (tick == kTicks / 2) middle = encodeSnapshot(world);
    }
    const char* problem = nullptr;
    std::optional<Game> again = decodeSnapshot(middle.data(), middle.size(), problem);
    if (!again) {
        std::printf("FAIL: the snapshot is refused: %s\n", problem);
        return 1;
    }
    for (int tick = kTicks / 2 + 1; tick <= kTicks; ++tick) playTick(*again, PlayKeys{}, kTickSeconds, keyList);
    const bool same = snapshotChecksum(*again) == snapshotChecksum(world);
    const bool played = world.players[0].score + world.players[1].score > 0;
    std::printf("%s: a minute of play, %d : %d, the same again from its middle\n", same && played ? "ok" : "FAIL",
                world.players[0].score, world.players[1].score);
    return same && played ? 0 : 1;
}
