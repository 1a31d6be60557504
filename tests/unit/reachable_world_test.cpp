// Worlds from outside (a state file, a server) are refused when the game's
// ticks could never make them, and every world the ticks do make passes,
// however odd its tick lengths.

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "core/court.h"
#include "fuzz/tick_source.h"
#include "tick/tick.h"
#include "world/reachable_world.h"
#include "world/snapshot.h"
#include "world_fixture.h"

namespace {

// A named case whose change is applied to a fresh Game(20.0), leaving it just inside or just
// outside what ticks can make.
struct WorldCase {
    const char* name;
    std::function<void(Game&)> change;
};

// Each at or just past a limit the game keeps.
const WorldCase kOutOfReach[] = {
    {"a player of radius 0", [](Game& g) { g.players[0].radius = 0.0; }},
    {"a player of radius 61", [](Game& g) { g.players[1].radius = 61.0; }},
    {"a ball of radius 0", [](Game& g) { g.ball.radius = 0.0; }},
    {"a ball of a subnormal radius", [](Game& g) { g.ball.radius = std::numeric_limits<double>::denorm_min(); }},
    {"a ball of a fractional radius", [](Game& g) { g.ball.radius = 19.5; }},
    {"a ball too large to serve", [](Game& g) { g.ball.radius = kLargestBallRadius + 1; }},
    {"a negative score", [](Game& g) { g.players[0].score = -1; }},
    {"a score past the most a match reaches", [](Game& g) { g.players[1].score = kMostScore + 1; }},
    {"a score next to overflowing", [](Game& g) { g.players[1].score = INT_MAX - 1; }},
    {"a player a pixel into the left wall", [](Game& g) { g.players[0].x = 59.0; }},
    {"a player a pixel into the right wall", [](Game& g) { g.players[1].x = 965.0; }},
    {"a player under the floor", [](Game& g) { g.players[0].y = -0.5; }},
    {"a player's next place past the wall", [](Game& g) { g.players[0].nextX = 2000.0; }},
    {"a ball into the wall", [](Game& g) { g.ball.x = 19.0; }},
    {"a ball on the floor", [](Game& g) { g.ball.y = 0.0; }},
    {"a ball's next place under the floor", [](Game& g) { g.ball.nextY = -1.0; }},
    {"the net a pixel higher", [](Game& g) { g.net.top += 1.0; }},
    {"the net moved", [](Game& g) { g.net.left = 0.0; }},
    {"a freeze past a point's", [](Game& g) { g.pauseTimer = 0.26; }},
    {"the computer waiting past a hit's pause", [](Game& g) { g.aiDelay = 0.2; }},
    {"a spin past a full one", [](Game& g) { g.ball.nextSpin = -100.5; }},
    {"a hit lock held past its time", [](Game& g) {
         // Age 0.2 with the lock held is refused, while 0.1 passes below, so the limit on a held
         // lock's age lies between them.
         g.ball.hitLock = true;
         g.ball.hitLockAge = 0.2;
     }},
    {"a free lock with an age", [](Game& g) { g.ball.hitLockAge = 0.05; }},
    {"the left player on the right's keys", [](Game& g) { g.players[0].keys = kRightPlayerKeys; }},
    {"the computer pressing other keys", [](Game& g) { g.rightKeys = kLeftPlayerKeys; }},
    {"a word past the right wall", [](Game& g) {
         // A word at x 1025 is refused, while one at 1024 passes below.
         g.words.push_back(HitWord(1025, 100, g.wordDraws));
     }},
    {"a word under the floor", [](Game& g) { g.words.push_back(HitWord(500, -1, g.wordDraws)); }},
    {"a word that fades for ever", [](Game& g) {
         g.words.push_back(HitWord(500, 100, g.wordDraws));
         // A word with fadeTime and life both at 1e9 is refused, whereas a word with life -1.4
         // passes below.
         g.words[0].fadeTime = 1e9;
         g.words[0].life = 1e9;
     }},
};

// Worlds at the edge of what the game makes: each must pass.
const WorldCase kWithinReach[] = {
    {"the opening serve", [](Game&) {}},
    {"a ball at the left wall", [](Game& g) { g.ball.x = g.ball.radius; }},
    {"a ball at the right wall", [](Game& g) { g.ball.x = kCourtWidth - g.ball.radius; }},
    {"players at both walls", [](Game& g) {
         // Both x and nextX are set, since the check looks at the next place too, as the nextX
         // case above shows.
         g.players[0].x = g.players[0].nextX = kPlayerRadius;
         g.players[1].x = g.players[1].nextX = kCourtWidth - kPlayerRadius;
     }},
    {"a freeze just begun", [](Game& g) { g.pauseTimer = 0.25; }},
    {"a freeze counted far down by a long tick", [](Game& g) { g.pauseTimer = -3.0; }},
    {"the most points", [](Game& g) { g.players[0].score = g.players[1].score = kMostScore; }},
    {"a ball flung high by a long tick", [](Game& g) {
         // Current and next values are set together; a huge height and fall speed on their own are
         // not refused.
         g.ball.y = g.ball.nextY = 1e9;
         g.ball.vy = g.ball.nextVy = -1.8e9;
     }},
    {"a lock aged by a subnormal tick", [](Game& g) {
         // A held lock may carry even the smallest positive age, whereas a lock not held with age
         // 0.05 is refused above.
         g.ball.hitLock = true;
         g.ball.hitLockAge = std::numeric_limits<double>::denorm_min();
     }},
    {"a lock about to be let go", [](Game& g) {
         g.ball.hitLock = true;
         g.ball.hitLockAge = 0.1;
     }},
    {"a word fading out", [](Game& g) {
         g.words.push_back(HitWord(1024, 0, g.wordDraws));
         g.words[0].life = -1.4;
     }},
};

// Each bad world is refused twice: directly by worldOutOfReach, and after a round trip through
// encodeSnapshot and decodeReachableWorld, which must return false and give a reason.
TEST(ReachableWorld, WorldsNoTickMakesAreRefusedWithAReason) {
    for (const WorldCase& c : kOutOfReach) {
        SCOPED_TRACE(c.name);
        Game world(20.0);
        c.change(world);
        EXPECT_NE(worldOutOfReach(world), nullptr);
        // The bytes decode as a snapshot; only the world's check refuses them.
        const std::vector<std::uint8_t> bytes = encodeSnapshot(world);
        // Starts null, so a non-null value afterwards shows that the decoder wrote a reason.
        const char* problem = nullptr;
        EXPECT_FALSE(decodeReachableWorld(bytes.data(), bytes.size(), problem));
        EXPECT_NE(problem, nullptr);
    }
}

TEST(ReachableWorld, WorldsAtTheEdgeOfPlayPass) {
    for (const WorldCase& c : kWithinReach) {
        SCOPED_TRACE(c.name);
        Game world(20.0);
        c.change(world);
        // The reason, if any, is streamed into the failure message to show which limit tripped.
        const char* problem = worldOutOfReach(world);
        EXPECT_EQ(problem, nullptr) << problem;
        const std::vector<std::uint8_t> bytes = encodeSnapshot(world);
        EXPECT_TRUE(decodeReachableWorld(bytes.data(), bytes.size(), problem)) << problem;
    }
}

// The fixture supplies the game and scenery that runTick drives below.
class ReachableWorldInPlay : public volley_test::HeadlessWorld {};

// The shell's own ticks, random keys and every kind of tick length (zero,
// subnormal, stalls of seconds and far longer): every world they make passes.
TEST_F(ReachableWorldInPlay, EveryWorldOfRandomPlayPasses) {
    for (std::uint64_t seed : {3u, 4u}) {
        // The source yields each tick's held keys and length, with painting left out and tick
        // lengths mixed as the comment above lists.
        TickSource source(seed, {SettingKeys::WithoutPainting, TickLengths::Mixed});
        KeyList keyList;
        int points = 0;
        for (int tick = 0; tick < 20000; ++tick) {
            const TickInput input = source.next();
            // Turns the tick's held codes into the key query runTick takes; it is made anew each
            // tick, since input changes.
            const KeyDown keyDown = [&input](int code) { return input.holds(code); };
            // Score sums taken before and after each tick count the points, so the run shows that
            // points were scored for each seed.
            const int before = game->players[0].score + game->players[1].score;
            runTick(*game, *scenery, keyList, keyDown, input.dt, FramePainting::Skip);
            points += game->players[0].score + game->players[1].score - before;
            // Every world along the way is checked, and ASSERT stops the seed at the first
            // refusal, naming its tick.
            const char* problem = worldOutOfReach(*game);
            ASSERT_EQ(problem, nullptr) << "seed " << seed << ", tick " << tick + 1 << ": " << problem;
        }
        EXPECT_GT(points, 0) << "the ball was in play";
    }
}

}  // namespace
