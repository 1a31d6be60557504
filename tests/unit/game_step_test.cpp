// The order of a tick: freeze, computer player, motion, hit words, contacts,
// commit, point and serve. Ticks are 0.0625 s so that countdowns are exact.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "bodies/hit_word.h"
#include "sim_fixture.h"
#include "world/game.h"

namespace {

using sim_test::kCoarseTick;
using sim_test::placeBall;
using sim_test::placePlayer;

const int kD = 4;  // the left player's run-right key

class GameStep : public sim_test::WorldTest {
protected:
    // A word at column x, which tells the words apart.
    const HitWord& addWord(double life, int x = 100) {
        RandomDraws draws;
        game->words.push_back(HitWord(x, 100, draws));
        game->words.back().life = life;
        return game->words.back();
    }
};

TEST_F(GameStep, FreezeHoldsEverythingUntilTheCountdownIsUsedUp) {
    placeBall(ball(), 700, 400);
    ball().hitLock = true;
    ball().hitLockAge = 0.0;
    game->aiDelay = 0.05;
    game->leftComputer = true;
    const HitWord& word = addWord(0.3);
    game->pauseTimer = 0.25;

    // Frozen at starts of 0.25, 0.1875, 0.125 and 0.0625.
    const double remaining[] = {0.1875, 0.125, 0.0625, 0.0};
    for (double left : remaining) {
        SCOPED_TRACE(left);
        game->step({kD}, kCoarseTick);
        EXPECT_EQ(game->pauseTimer, left);
        EXPECT_EQ(ball().y, 400.0);
        EXPECT_EQ(ball().vy, 0.0);
        EXPECT_EQ(ball().hitLockAge, 0.0);
        EXPECT_EQ(leftPlayer().vx, 0.0);
        EXPECT_EQ(game->aiDelay, 0.05);
        EXPECT_EQ(word.life, 0.3);
    }

    // The fifth tick starts at exactly 0: it runs and leaves the countdown alone.
    game->step({kD}, kCoarseTick);
    EXPECT_EQ(game->pauseTimer, 0.0);
    EXPECT_EQ(ball().vy, -112.5);
    EXPECT_EQ(ball().hitLockAge, 0.0625);
    EXPECT_EQ(leftPlayer().vx, 850.0);
    EXPECT_EQ(game->aiDelay, 0.05 - 0.0625);
    EXPECT_EQ(word.life, 0.3 - 0.0625);
}

TEST_F(GameStep, ComputerWaitsOutAnAiDelayOfExactlyZero) {
    // With the ball at rest above (300, 400) the computer walks the left player right.
    placeBall(ball(), 300, 400);
    game->leftComputer = true;
    game->aiDelay = 0.0;

    game->step({}, kCoarseTick);
    EXPECT_EQ(game->aiDelay, -0.0625);
    EXPECT_EQ(leftPlayer().vx, 0.0);

    game->step({}, kCoarseTick);
    EXPECT_EQ(game->aiDelay, -0.0625);
    EXPECT_EQ(leftPlayer().vx, 850.0);
}

TEST_F(GameStep, HitKeepsTheComputerIdleForTwoTicksOfAnEighth) {
    // Tick k: the computer backs the player away (code 1) and the dome then
    // knocks the ball straight up. Ticks k + 1 and k + 2: no computer, so the
    // player stops. Tick k + 3: it walks right, towards the ball, again.
    struct Tick {
        double aiDelay;
        double playerVx;
    };
    const Tick ticks[] = {
        {0.1, -850},
        {0.1 - 0.0625, 0},
        {0.1 - 0.0625 - 0.0625, 0},
        {0.1 - 0.0625 - 0.0625, 850},
    };
    placeBall(ball(), 256, 75, 0, -10);
    game->leftComputer = true;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "tick k + " << k);
        game->step({}, kCoarseTick);
        EXPECT_EQ(game->aiDelay, ticks[k].aiDelay);
        EXPECT_EQ(leftPlayer().vx, ticks[k].playerVx);
        EXPECT_EQ(game->words.size(), 1u);
    }
}

TEST_F(GameStep, WhenBothPlayersTouchTheBallOnlyTheLeftOneHitsIt) {
    placePlayer(leftPlayer(), 200, 0);
    placePlayer(rightPlayer(), 280, 0);
    placeBall(ball(), 240, 40);
    game->step({}, kCoarseTick);
    // Knocked away from (200, 0), up and to the right, at 45 degrees.
    EXPECT_EQ(ball().x, 260.10407640085657);
    EXPECT_EQ(ball().y, 60.104076400856535);
    EXPECT_EQ(ball().vx, 353.5533905932738);
    EXPECT_EQ(ball().vy, 353.5533905932737);
    ASSERT_EQ(game->words.size(), 1u);
    EXPECT_EQ(game->words[0].x, 240);
    EXPECT_EQ(game->words[0].y, 40);
    EXPECT_EQ(game->aiDelay, 0.1);
}

TEST_F(GameStep, OnlyAnUpwardPlayerSpeedIsLentToTheBall) {
    struct Case {
        const char* name;
        double playerVx, playerVy;
        double ballVy;  // the ball leaves straight up at the deflection speed
    };
    const Case cases[] = {
        {"standing, fall speed built up", 0, -1000, 500},
        {"at rest", 0, 0, 500},
        {"rising", 0, 750, 1105},
        {"running", 850, 0, 793},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildWorld();
        placePlayer(leftPlayer(), 256, 0, c.playerVx, c.playerVy);
        placeBall(ball(), 256, 75);
        game->step({}, kCoarseTick);
        EXPECT_EQ(ball().vy, c.ballVy);
        EXPECT_EQ(game->words.size(), 1u);
    }
}

TEST_F(GameStep, TouchWhileLockedMakesNoHit) {
    placeBall(ball(), 256, 75, 0, -10);
    ball().hitLock = true;
    ball().hitLockAge = 0.0;
    game->aiDelay = -0.5;
    game->step({}, kCoarseTick);
    EXPECT_TRUE(game->words.empty());
    EXPECT_EQ(game->aiDelay, -0.5);
    // The predicted flight goes on.
    EXPECT_EQ(ball().x, 256.0);
    EXPECT_EQ(ball().y, 74.375);
    EXPECT_EQ(ball().vx, 0.0);
    EXPECT_EQ(ball().vy, -122.5);
}

TEST_F(GameStep, WordShowsWhereTheBallWasStruckInWholePixels) {
    placePlayer(leftPlayer(), 300, 0);
    placeBall(ball(), 300.7, 45.2);
    game->step({}, kCoarseTick);
    ASSERT_EQ(game->words.size(), 1u);
    EXPECT_EQ(game->words[0].x, 300);
    EXPECT_EQ(game->words[0].y, 45);
}

TEST_F(GameStep, HitNextToTheNetRefusesTheNetsSideDeflection) {
    // Ball beside the left face: the player's hit comes first and locks the ball.
    placePlayer(leftPlayer(), 420, 0);
    placeBall(ball(), 480, 30);
    game->step({}, kCoarseTick);
    EXPECT_EQ(ball().x, 496.0263112349928);
    EXPECT_EQ(ball().y, 38.01315561749642);
    EXPECT_EQ(ball().vx, 447.21359549995793);
    EXPECT_EQ(ball().vy, 223.60679774997897);
    EXPECT_EQ(game->words.size(), 1u);
}

TEST_F(GameStep, HitOverTheNetStillGetsLiftedOverIt) {
    placePlayer(leftPlayer(), 436, 0);
    placeBall(ball(), 500, 40);
    game->step({}, kCoarseTick);
    // Column and horizontal speed from the player's hit; height and vertical
    // speed from the lift over the net's top.
    EXPECT_EQ(ball().x, 508.0798558404325);
    EXPECT_EQ(ball().vx, 423.999152002544);
    EXPECT_EQ(ball().y, 81.0);
    EXPECT_EQ(ball().vy, 400.0);
    EXPECT_TRUE(ball().hitLock);
    EXPECT_EQ(game->words.size(), 1u);
    EXPECT_EQ(game->aiDelay, 0.1);
}

TEST_F(GameStep, BallDownScoresForTheOtherSideAndServesAboveTheScorer) {
    struct Case {
        const char* name;
        double ballX;
        int leftScore, rightScore;
        double serveX;
    };
    const Case cases[] = {
        {"down on the right half", 800, 1, 0, 256},
        {"down on the left half", 100, 0, 1, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildWorld();
        // Both players in the air, away from the ball.
        placePlayer(leftPlayer(), 300, 50, 0, 100);
        placePlayer(rightPlayer(), 900, 20, 0, -50);
        placeBall(ball(), c.ballX, 5, 0, -200);
        ball().angle = 10.0;
        ball().nextSpin = 3.0;
        addWord(0.3, 123);
        game->aiDelay = -0.5;

        game->step({}, kCoarseTick);
        EXPECT_EQ(leftPlayer().score, c.leftScore);
        EXPECT_EQ(rightPlayer().score, c.rightScore);
        EXPECT_EQ(ball().x, c.serveX);
        EXPECT_EQ(ball().nextX, c.serveX);
        EXPECT_EQ(ball().y, 300.0);
        EXPECT_EQ(ball().nextY, 300.0);
        EXPECT_EQ(ball().vx, 0.0);
        EXPECT_EQ(ball().vy, 0.0);
        EXPECT_EQ(ball().nextVx, 0.0);
        EXPECT_EQ(ball().nextVy, 0.0);
        EXPECT_EQ(ball().angle, 13.0);
        EXPECT_EQ(ball().nextSpin, 3.0);
        // Back to the starting columns, at their old heights and speeds.
        EXPECT_EQ(leftPlayer().x, 256.0);
        EXPECT_EQ(leftPlayer().nextX, 256.0);
        EXPECT_EQ(leftPlayer().y, 56.25);
        EXPECT_EQ(leftPlayer().vy, -12.5);
        EXPECT_EQ(rightPlayer().x, 768.0);
        EXPECT_EQ(rightPlayer().nextX, 768.0);
        EXPECT_EQ(rightPlayer().y, 16.875);
        EXPECT_EQ(rightPlayer().vy, -162.5);
        EXPECT_EQ(game->pauseTimer, 0.25);
        ASSERT_EQ(game->words.size(), 1u);
        EXPECT_EQ(game->words[0].x, 123);  // the old word, and no new one
        EXPECT_EQ(game->aiDelay, -0.5);

        // Frozen for 0.25 s: four ticks hold the serve, the fifth lets it fall.
        for (int tick = 0; tick < 4; ++tick) {
            game->step({}, kCoarseTick);
            EXPECT_EQ(ball().y, 300.0);
            EXPECT_EQ(ball().vy, 0.0);
        }
        game->step({}, kCoarseTick);
        EXPECT_EQ(ball().vy, -112.5);
    }
}

TEST_F(GameStep, HitThatEndsOnTheFloorScoresInTheSameTickAndKeepsItsWord) {
    // A player in the air strikes the ball from above its centre, down to the floor.
    placePlayer(leftPlayer(), 256, 10);
    placeBall(ball(), 330, 1);
    game->step({}, kCoarseTick);
    // Put down at column 340.4, wholly on the left half: the right player scores.
    EXPECT_EQ(leftPlayer().score, 0);
    EXPECT_EQ(rightPlayer().score, 1);
    EXPECT_EQ(ball().x, 768.0);
    EXPECT_EQ(ball().y, 300.0);
    EXPECT_EQ(game->pauseTimer, 0.25);
    EXPECT_TRUE(ball().hitLock);
    ASSERT_EQ(game->words.size(), 1u);
    EXPECT_EQ(game->words[0].x, 330);
    EXPECT_EQ(game->words[0].y, 1);
    EXPECT_EQ(game->aiDelay, 0.1);
}

TEST_F(GameStep, ExpiredWordsAreTakenOutAndTheRestKeepTheirOrder) {
    struct Case {
        const char* name;
        double lives[3];
        std::vector<int> survivors;
    };
    const Case cases[] = {
        {"first two expire together", {-1.45, -1.46, 0.3}, {2}},
        {"middle one expires", {0.3, -1.46, 0.2}, {0, 2}},
        // -1.4375 ages to exactly -1.5, which has not expired.
        {"exactly at the limit", {-1.4375, -1.45, -1.4375}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildWorld();
        placeBall(ball(), 700, 400);
        for (int i = 0; i < 3; ++i) addWord(c.lives[i], i);

        game->step({}, kCoarseTick);
        ASSERT_EQ(game->words.size(), c.survivors.size());
        for (size_t i = 0; i < c.survivors.size(); ++i) {
            EXPECT_EQ(game->words[i].x, c.survivors[i]);
            EXPECT_EQ(game->words[i].life, c.lives[c.survivors[i]] - 0.0625);
        }
    }
}

}  // namespace
