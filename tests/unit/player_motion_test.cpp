// Player running, jumping and the floor, net and wall limits. Ticks are
// 1/120 s unless a case says otherwise; 1800 * (1/120) is exactly 15.

#include <memory>

#include <gtest/gtest.h>

#include "bodies/player.h"
#include "sim_fixture.h"
#include "core/key_list.h"

namespace {

using sim_test::placePlayer;

// The left player's keys are A, D, W; the right player's Left, Right, Up.
const int kA = 1, kD = 4, kW = 23;
// Only these six codes move the two players; the cases below show any other code in a key list,
// such as 99 or 0, being passed over by predict.
const int kLeftArrow = 82, kRightArrow = 83, kUpArrow = 84;

// Each case gets two fresh players on top of what the base canvas fixture sets up; the left one,
// built with 256, is the one most cases move.
class PlayerMotion : public sim_test::CanvasTest {
protected:
    void SetUp() override {
        sim_test::CanvasTest::SetUp();
        // If the base fixture failed fatally, the players are never made; TearDown still runs, and
        // resetting empty pointers then does nothing.
        if (HasFatalFailure()) return;
        left = std::make_unique<Player>(256);
        right = std::make_unique<Player>(768);
    }

    void TearDown() override {
        // The players are released before the base fixture's own teardown, the reverse of the
        // order SetUp made them in.
        left.reset();
        right.reset();
        sim_test::CanvasTest::TearDown();
    }

    std::unique_ptr<Player> left;
    std::unique_ptr<Player> right;
};

TEST_F(PlayerMotion, LastDirectionCodeDecidesTheRunningSpeed) {
    struct Case {
        const char* name;
        bool rightSide;
        KeyList keys;
        // With a tick of 1/120 s, gravity takes 1800/120 = 15 per tick, so a start of vy -30 ends
        // at -45 wherever no jump applies.
        double nextVx;
        double nextVy;  // 750 only where the player's own jump code is in the list
    };
    // The last direction code of the player's own side sets nextVx to ±850; the other side's codes
    // and unknown codes are skipped, and a jump code changes only nextVy.
    const Case cases[] = {
        {"no key", false, {}, 0, -45},
        {"left", false, {kA}, -850, -45},
        {"right", false, {kD}, 850, -45},
        {"left then right", false, {kA, kD}, 850, -45},
        {"right then left", false, {kD, kA}, -850, -45},
        {"same code twice", false, {kD, kD}, 850, -45},
        {"jump keeps the direction", false, {kA, kW}, -850, 750},
        {"other player's keys", false, {kLeftArrow, kRightArrow, kUpArrow}, 0, -45},
        {"foreign codes after a direction", false, {kD, kLeftArrow, 99, 0}, 850, -45},
        {"right player: left arrow", true, {kLeftArrow}, -850, -45},
        {"right player: arrows, last wins", true, {kRightArrow, kLeftArrow}, -850, -45},
        {"right player ignores A, D and W", true, {kRightArrow, kA, kD, kW}, 850, -45},
        {"right player jumps on the up arrow", true, {kUpArrow}, 0, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player& player = c.rightSide ? *right : *left;
        // Every case starts on the floor with no sideways speed and vy -30, so y 0 leaves the jump
        // allowed.
        placePlayer(player, c.rightSide ? 768 : 256, 0, 0, -30);
        player.predict(c.keys, kTickSeconds);
        EXPECT_EQ(player.nextVx, c.nextVx);
        EXPECT_EQ(player.nextVy, c.nextVy);
    }
}

TEST_F(PlayerMotion, JumpHeldFromRestRisesTickByTick) {
    struct Tick {
        double y, vy;
    };
    // The first tick only sets the speed; the second still sees y 0 and sets
    // it again; from then on gravity takes 15 per tick.
    const Tick ticks[] = {{0, 750}, {6.25, 750}, {12.5, 735}, {18.625, 720}, {24.625, 705}};
    placePlayer(*left, 256, 0, 0, 0);
    // Next y uses the speed the tick starts with: tick 2 rises 750/120 = 6.25, tick 3 another 6.25
    // to 12.5 while vy drops to 735, and tick 4 adds 735/120 = 6.125 to reach 18.625.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i + 1);
        left->predict({kW}, kTickSeconds);
        left->commit();
        EXPECT_EQ(left->y, ticks[i].y);
        EXPECT_EQ(left->vy, ticks[i].vy);
    }
}

TEST_F(PlayerMotion, JumpIsAllowedUpToOnePixelAboveTheFloor) {
    struct Case {
        double y;
        double nextVy;
    };
    // The jump is allowed while y is at most 1, so 1.0 still jumps and 1.0001 gets only gravity:
    // -30 - 15 = -45.
    const Case cases[] = {{0.0, 750}, {1.0, 750}, {1.0001, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        placePlayer(*left, 256, c.y, 0, -30);
        left->predict({kW}, kTickSeconds);
        EXPECT_EQ(left->nextVy, c.nextVy);
    }
}

TEST_F(PlayerMotion, StandingPlayerBuildsUpFallSpeedThatAJumpReplaces) {
    placePlayer(*left, 256, 0);
    // 1200 ticks of gravity give 1200 × -15 = -18000, while the floor keeps y at 0 on each tick.
    for (int tick = 0; tick < 1200; ++tick) {
        left->predict({}, kTickSeconds);
        left->commit();
    }
    EXPECT_EQ(left->y, 0.0);
    EXPECT_EQ(left->vy, -18000.0);

    // The jump replaces -18000 with 750 rather than adding to it; y stays 0 because this tick
    // still moves by the old -18000/120 = -150, which the floor holds at 0.
    left->predict({kW}, kTickSeconds);
    left->commit();
    EXPECT_EQ(left->y, 0.0);
    EXPECT_EQ(left->vy, 750.0);
}

TEST_F(PlayerMotion, FloorHoldsThePositionButNotTheSpeed) {
    placePlayer(*left, 256, 2, 0, -300);
    left->predict({}, kTickSeconds);
    EXPECT_EQ(left->nextY, 0.0);  // 2 - 2.5 would be below the floor
    EXPECT_EQ(left->nextVy, -315.0);
}

TEST_F(PlayerMotion, NetAndWallLimitsHoldTheNextColumn) {
    struct Case {
        const char* name;
        double x, vx, dt;
        double nextX;
    };
    // Moving uses the current vx, 850/120 ≈ 7.083 a tick: 430 + 7.083 passes 436 and is held
    // there, while 400 + 7.083 = 407.083 is not. Every case moves the left-keyed player, so which
    // limit holds follows from x alone: up to 468 the limit is 436, from 556 it is 588, and
    // between them there is none.
    const Case cases[] = {
        {"left player reaches the net", 430, 850, kTickSeconds, 436},
        {"left player short of the net", 400, 850, kTickSeconds, 407.0833333333333},
        {"left player, long tick", 430, 850, 0.2, 436},  // would be 600
        {"right player reaches the net", 590, -850, kTickSeconds, 588},
        {"right player short of the net", 600, -850, kTickSeconds, 592.9166666666666},
        {"right player, long tick", 594, -850, 0.2, 588},  // would be 424
        {"inside the band, running right", 500, 850, kTickSeconds, 507.0833333333333},
        {"inside the band, running left", 500, -850, kTickSeconds, 492.9166666666667},
        {"band edge 468 counts as left", 468, 0, kTickSeconds, 436},
        {"just inside the band", 468.5, 0, kTickSeconds, 468.5},
        {"band edge 556 counts as right", 556, 0, kTickSeconds, 588},
        {"just inside the band, right", 555.5, 0, kTickSeconds, 555.5},
        {"right wall", 960, 850, kTickSeconds, 964},
        {"left wall", 65, -850, kTickSeconds, 60},
        {"standing on the right wall limit", 964, 0, kTickSeconds, 964},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key matches the sign of vx, so nextVx stays what vx was and the check below can name
        // it.
        placePlayer(*left, c.x, 0, c.vx, 0);
        KeyList keys;
        if (c.vx > 0) keys.push_back(kD);
        if (c.vx < 0) keys.push_back(kA);
        left->predict(keys, c.dt);
        EXPECT_EQ(left->nextX, c.nextX);
        // A limit never takes the running speed away.
        EXPECT_EQ(left->nextVx, c.vx > 0 ? 850.0 : c.vx < 0 ? -850.0 : 0.0);
    }
}

TEST_F(PlayerMotion, NetHoldsAJumpingPlayerAtAnyHeight) {
    // At y 200 the player is still held at 436, so the net limit does not depend on height.
    placePlayer(*left, 430, 200, 850, 300);
    left->predict({kD}, kTickSeconds);
    EXPECT_EQ(left->nextX, 436.0);
}

TEST_F(PlayerMotion, PredictWritesOnlyTheNextStateAndCommitCopiesItExactly) {
    // The A key flips nextVx to -850, yet nextX still uses vx 850: 300 + 850/120 ≈ 307.083.
    // Likewise nextY is 50 + 120/120 = 51, and nextVy is 120 - 15 = 105.
    placePlayer(*left, 300, 50, 850, 120);
    left->predict({kA}, kTickSeconds);
    EXPECT_EQ(left->x, 300.0);
    EXPECT_EQ(left->y, 50.0);
    EXPECT_EQ(left->vx, 850.0);
    EXPECT_EQ(left->vy, 120.0);
    EXPECT_EQ(left->nextX, 307.0833333333333);
    EXPECT_EQ(left->nextY, 51.0);
    EXPECT_EQ(left->nextVx, -850.0);
    EXPECT_EQ(left->nextVy, 105.0);

    // commit copies the four next values unchanged, so x, y, vx and vy end exactly as predicted.
    left->commit();
    EXPECT_EQ(left->x, 307.0833333333333);
    EXPECT_EQ(left->y, 51.0);
    EXPECT_EQ(left->vx, -850.0);
    EXPECT_EQ(left->vy, 105.0);
}

}  // namespace
