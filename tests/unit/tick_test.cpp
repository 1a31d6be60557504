// The shell's tick: which codes reach the step and in what order, the setting
// keys and their order, the computer switches' lock, and Escape.

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include <allegro5/keycodes.h>

#include "tick/tick.h"
#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;
using volley_test::pixelAt;
using volley_test::Rgba;

// A keyboard snapshot: the codes held down in this tick.
KeyDown holding(const std::vector<int>& codes) {
    const std::set<int> held(codes.begin(), codes.end());
    return [held](int code) { return held.count(code) != 0; };
}

class RunTickTest : public HeadlessWorld {};

TEST_F(RunTickTest, MovementKeysAreListedInTheShellsFixedOrder) {
    struct Case {
        const char* name;
        std::vector<int> held;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"all six, held in another order",
         {ALLEGRO_KEY_W, ALLEGRO_KEY_D, ALLEGRO_KEY_A, ALLEGRO_KEY_UP, ALLEGRO_KEY_RIGHT,
          ALLEGRO_KEY_LEFT},
         {82, 83, 84, 1, 4, 23}},
        {"left player's pair", {ALLEGRO_KEY_D, ALLEGRO_KEY_A}, {1, 4}},
        {"right player's jump and left", {ALLEGRO_KEY_UP, ALLEGRO_KEY_LEFT}, {82, 84}},
        // Setting keys and unknown codes are not movement.
        {"setting keys only", {ALLEGRO_KEY_1, ALLEGRO_KEY_2, ALLEGRO_KEY_S}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyList keyList{99, 98};  // last tick's leftovers must not survive
        EXPECT_EQ(runTick(*game, *scenery, keyList, holding(c.held), kTickSeconds, FramePainting::Skip),
                  TickEnd::Continue);
        EXPECT_EQ(keyList, c.listed);
    }
}

// The step gets the list: a player's speeds after the tick show what it read.
TEST_F(RunTickTest, StepSeesTheListedKeysAndTheLastDirectionWins) {
    const double fall = -1800.0 * kTickSeconds;  // one tick of gravity on a player not jumping
    struct Case {
        const char* name;
        std::vector<int> held;
        double leftVx, leftVy, rightVx, rightVy;
    };
    const Case cases[] = {
        {"nothing held", {}, 0.0, fall, 0.0, fall},
        {"A", {ALLEGRO_KEY_A}, -850.0, fall, 0.0, fall},
        {"A and D: runs right", {ALLEGRO_KEY_A, ALLEGRO_KEY_D}, 850.0, fall, 0.0, fall},
        {"Left", {ALLEGRO_KEY_LEFT}, 0.0, fall, -850.0, fall},
        {"Left and Right: runs right",
         {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT}, 0.0, fall, 850.0, fall},
        {"W and Up", {ALLEGRO_KEY_W, ALLEGRO_KEY_UP}, 0.0, 750.0, 0.0, 750.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildWorld();  // a fresh world per case: players at rest
        KeyList keyList;
        runTick(*game, *scenery, keyList, holding(c.held), kTickSeconds, FramePainting::Skip);
        EXPECT_DOUBLE_EQ(game->players[0].vx, c.leftVx);
        EXPECT_DOUBLE_EQ(game->players[0].vy, c.leftVy);
        EXPECT_DOUBLE_EQ(game->players[1].vx, c.rightVx);
        EXPECT_DOUBLE_EQ(game->players[1].vy, c.rightVy);
    }
}

TEST_F(RunTickTest, FadeKeysRaiseBeforeLoweringWithinOneTick) {
    // Away from the limits both orders agree; at a limit only raise-then-lower
    // gives these results (lower-then-raise would give 7 and 30719).
    struct Case {
        int before;
        int after;
    };
    const Case cases[] = {{15360, 15359}, {0, 0}, {30720, 30712}};
    const KeyDown bothFadeKeys = holding({ALLEGRO_KEY_2, ALLEGRO_KEY_1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        scenery->fadeRate = c.before;
        KeyList keyList;
        runTick(*game, *scenery, keyList, bothFadeKeys, kTickSeconds, FramePainting::Skip);
        EXPECT_EQ(scenery->fadeRate, c.after);
    }
}

TEST_F(RunTickTest, ReloadComesBeforePaintSoBothKeysLeaveAFlatColour) {
    KeyList keyList;
    runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_3, ALLEGRO_KEY_4}), kTickSeconds, FramePainting::Skip);
    // The seed of a 1/120 s tick, 35304482, stands for (182, 0, 34).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 300}, std::pair{1023, 599}}) {
        const Rgba p = pixelAt(scenery->background.get(), x, y);
        EXPECT_TRUE(volley_test::sameRgb(p, 182, 0, 34)) << x << "," << y << ": " << p.r << " "
                                                          << p.g << " " << p.b;
    }
}

TEST_F(RunTickTest, NineAndZeroTogetherSwitchOnlyTheLeftPlayer) {
    KeyList keyList;
    runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_9, ALLEGRO_KEY_0}), kTickSeconds, FramePainting::Skip);
    EXPECT_TRUE(game->leftComputer);
    EXPECT_FALSE(game->rightComputer);
    // Set to 0.25 by the switch, then counted down once by the same tick's step.
    EXPECT_DOUBLE_EQ(game->pauseTimer, 0.25 - kTickSeconds);
}

TEST_F(RunTickTest, ZeroAloneSwitchesTheRightPlayer) {
    KeyList keyList;
    runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_0}), kTickSeconds, FramePainting::Skip);
    EXPECT_FALSE(game->leftComputer);
    EXPECT_TRUE(game->rightComputer);
}

TEST_F(RunTickTest, HeldNineFlipsAgainOnlyOnceTheFreezeHasRunOut) {
    // dt 0.1: the countdown runs 0.25 -> 0.15 -> 0.05 -> -0.05, so the switch
    // accepts the held key again at the fourth tick and the seventh.
    const bool expected[] = {true, true, true, false, false, false, true};
    KeyList keyList;
    for (int tick = 0; tick < 7; ++tick) {
        SCOPED_TRACE(tick + 1);
        runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_9}), 0.1, FramePainting::Skip);
        EXPECT_EQ(game->leftComputer, expected[tick]);
    }
}

TEST_F(RunTickTest, ACountdownLandingExactlyOnZeroHasRunOut) {
    // dt 0.125 counts 0.25 down to exactly 0 in two ticks: a freeze that has
    // run out, which holds the switches no longer. Held, 9 flips every other
    // tick.
    const bool expected[] = {true, true, false, false, true, true};
    const double pauses[] = {0.125, 0.0, 0.125, 0.0, 0.125, 0.0};
    KeyList keyList;
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(tick + 1);
        runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_9}), 0.125, FramePainting::Skip);
        EXPECT_EQ(game->leftComputer, expected[tick]);
        EXPECT_EQ(game->pauseTimer, pauses[tick]);
    }

    // At exactly 0, 9 and 0 together switch the left player only, as below 0.
    runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_9, ALLEGRO_KEY_0}), kTickSeconds,
            FramePainting::Skip);
    EXPECT_FALSE(game->leftComputer);
    EXPECT_FALSE(game->rightComputer);
    EXPECT_DOUBLE_EQ(game->pauseTimer, 0.25 - kTickSeconds);
}

TEST_F(RunTickTest, EscapeEndsTheTickBeforeAnythingElse) {
    const int px = 700, py = 300;  // clear of the score, the bodies and the net
    volley_test::putPixel(canvas, px, py, al_map_rgb(10, 20, 30));
    const Rgba backgroundBefore = pixelAt(scenery->background.get(), 100, 100);

    KeyList keyList{99};
    const KeyDown everything = [](int) { return true; };
    EXPECT_EQ(runTick(*game, *scenery, keyList, everything, kTickSeconds), TickEnd::Quit);

    EXPECT_TRUE(keyList.empty());
    EXPECT_EQ(scenery->fadeRate, 15360);     // neither 2 nor 1
    EXPECT_FALSE(game->leftComputer);     // not 9
    EXPECT_FALSE(game->rightComputer);    // not 0
    EXPECT_EQ(game->pauseTimer, -1.0);
    EXPECT_EQ(game->ball.vy, 0.0);       // a step would have added gravity
    EXPECT_EQ(game->players[0].vy, 0.0);
    EXPECT_EQ(game->players[1].vx, 0.0);
    const Rgba backgroundAfter = pixelAt(scenery->background.get(), 100, 100);  // not 3
    EXPECT_TRUE(volley_test::sameRgb(backgroundAfter, backgroundBefore.r, backgroundBefore.g,
                                     backgroundBefore.b));
    const Rgba painted = pixelAt(canvas, px, py);  // no frame was drawn
    EXPECT_TRUE(volley_test::sameRgb(painted, 10, 20, 30));
}

TEST_F(RunTickTest, AnOrdinaryTickDrawsTheFrame) {
    // The counterpart of the Escape test: the same pixel is faded by the background.
    const int px = 700, py = 300;
    volley_test::putPixel(canvas, px, py, al_map_rgb(10, 20, 30));
    KeyList keyList;
    EXPECT_EQ(runTick(*game, *scenery, keyList, holding({}), kTickSeconds), TickEnd::Continue);
    const Rgba painted = pixelAt(canvas, px, py);
    EXPECT_FALSE(volley_test::sameRgb(painted, 10, 20, 30));
}

TEST_F(RunTickTest, SettingKeysActWhilePlayIsFrozen) {
    game->pauseTimer = 0.2;
    KeyList keyList;
    runTick(*game, *scenery, keyList, holding({ALLEGRO_KEY_2, ALLEGRO_KEY_3, ALLEGRO_KEY_A}), kTickSeconds,
            FramePainting::Skip);
    EXPECT_EQ(scenery->fadeRate, 15367);
    EXPECT_TRUE(volley_test::sameRgb(pixelAt(scenery->background.get(), 10, 10), 182, 0, 34));
    // Play itself stood still and only the countdown moved.
    EXPECT_DOUBLE_EQ(game->pauseTimer, 0.2 - kTickSeconds);
    EXPECT_EQ(game->ball.vy, 0.0);
    EXPECT_EQ(game->players[0].vx, 0.0);
    EXPECT_EQ(keyList, (KeyList{ALLEGRO_KEY_A}));
}

TEST(BackgroundSeedForTickTest, DividesPiToTheEleventhByTheTickAndSaturates) {
    struct Case {
        double dt;
        int seed;
    };
    const Case cases[] = {
        {kTickSeconds, 35304482},  // trunc(294204.01797389047 * 120)
        {1.0, 294204},
        {0.5, 588408},
        {0.0, INT_MAX},    // the quotient is infinite
        {1e-12, INT_MAX},  // finite but far past the int range
        {294204.01797389047 / 2147483647.0 * 0.999999, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(backgroundSeedForTick(c.dt), c.seed);
    }
}

}  // namespace
