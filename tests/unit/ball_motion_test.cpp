// Ball flight, wall bounces, deflections, the hit lock, the net and landing.
// The ball is the game's, 40 pixels wide, so the radius is 20 throughout.

#include <memory>

#include <gtest/gtest.h>

#include "bodies/ball.h"
#include "sim_fixture.h"

namespace {

using sim_test::kCoarseTick;
using sim_test::placeBall;

// A net 32 pixels wide and 60 tall, standing on the floor; the landing cases below also treat
// column 496 as its left side.
const double kNetLeft = 496.0, kNetRight = 528.0, kNetBottom = 0.0, kNetTop = 60.0;

// Each test gets a fresh ball of radius 20 at (256, 300). The radius check stops every expected
// number below from being read against a different size.
class BallMotion : public ::testing::Test {
protected:
    void SetUp() override {
        ball = std::make_unique<Ball>(256, 300, 20.0);
        ASSERT_EQ(ball->radius, 20.0);
    }

    // These are exact comparisons, so each expected value is the exact double the code produces,
    // not a rounded one.
    void expectNext(double nextX, double nextY, double nextVx, double nextVy) {
        EXPECT_EQ(ball->nextX, nextX);
        EXPECT_EQ(ball->nextY, nextY);
        EXPECT_EQ(ball->nextVx, nextVx);
        EXPECT_EQ(ball->nextVy, nextVy);
    }

    std::unique_ptr<Ball> ball;
};

// Holds every field a ball call may write, taken as a copy, so a refused call can be shown to have
// changed nothing.
struct BallFields {
    bool hitLock;
    double hitLockAge, x, y, vx, vy, nextX, nextY, nextVx, nextVy, angle, nextAngle, nextSpin;
};

BallFields fieldsOf(const Ball& b) {
    return {b.hitLock, b.hitLockAge, b.x,     b.y,     b.vx,        b.vy,      b.nextX,
            b.nextY,   b.nextVx,    b.nextVy, b.angle, b.nextAngle, b.nextSpin};
}

void expectUnchanged(const BallFields& before, const Ball& after) {
    const BallFields now = fieldsOf(after);
    EXPECT_EQ(now.hitLock, before.hitLock);
    EXPECT_EQ(now.hitLockAge, before.hitLockAge);
    EXPECT_EQ(now.x, before.x);
    EXPECT_EQ(now.y, before.y);
    EXPECT_EQ(now.vx, before.vx);
    EXPECT_EQ(now.vy, before.vy);
    EXPECT_EQ(now.nextX, before.nextX);
    EXPECT_EQ(now.nextY, before.nextY);
    EXPECT_EQ(now.nextVx, before.nextVx);
    EXPECT_EQ(now.nextVy, before.nextVy);
    EXPECT_EQ(now.angle, before.angle);
    EXPECT_EQ(now.nextAngle, before.nextAngle);
    EXPECT_EQ(now.nextSpin, before.nextSpin);
}

// kCoarseTick is 1/16 s here: a vx of 200 moves x by 12.5, and gravity takes 112.5 off vy, which
// is 1800 per second. A ball that would pass 20 from a wall (x < 20 or x > 1004) is put 0.1 inside
// that limit with vx turned, so 25 - 12.5 = 12.5 becomes 20.1. Landing exactly on the limit
// neither moves the ball nor turns it.
TEST_F(BallMotion, PredictFliesUnderGravityAndBouncesOffTheWalls) {
    struct Case {
        const char* name;
        double x, y, vx, vy;
        double nextX, nextY, nextVx, nextVy;
    };
    const Case cases[] = {
        // The position moves with the speeds the tick started with.
        {"level flight", 100, 300, 200, 0, 112.5, 300, 200, -112.5},
        {"rising", 100, 300, 200, 100, 112.5, 306.25, 200, -12.5},
        {"no ceiling", 500, 700, 0, 300, 500, 718.75, 0, 187.5},
        {"left wall", 25, 300, -200, 0, 20.1, 300, 200, -112.5},
        {"right wall", 1000, 300, 200, 0, 1003.9, 300, -200, -112.5},
        {"just touching the left wall", 32.5, 300, -200, 0, 20, 300, -200, -112.5},
        {"just touching the right wall", 991.5, 300, 200, 0, 1004, 300, 200, -112.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBall(*ball, c.x, c.y, c.vx, c.vy);
        ball->predict(kCoarseTick);
        expectNext(c.nextX, c.nextY, c.nextVx, c.nextVy);
        // predict writes only the next state; the current one is left for commit.
        EXPECT_EQ(ball->x, c.x);
        EXPECT_EQ(ball->y, c.y);
        EXPECT_EQ(ball->vx, c.vx);
        EXPECT_EQ(ball->vy, c.vy);
    }
}

// The next angle is the angle plus nextSpin, with no dt factor, so even a zero-length tick turns
// the ball by one spin step.
TEST_F(BallMotion, RotationAdvancesOneSpinStepPerTickWhateverTheTickLength) {
    for (double dt : {kCoarseTick, kTickSeconds, 0.0}) {
        SCOPED_TRACE(dt);
        ball->angle = 50.0;
        ball->nextSpin = 100.0;
        ball->predict(dt);
        EXPECT_EQ(ball->nextAngle, 150.0);
        EXPECT_EQ(ball->angle, 50.0);
    }
}

// The lock age grows by dt (0.25 + 0.0625 = 0.3125) only while hitLock is set.
TEST_F(BallMotion, PredictAgesTheLockOnlyWhileItIsHeld) {
    ball->hitLock = true;
    ball->hitLockAge = 0.25;
    ball->predict(kCoarseTick);
    EXPECT_EQ(ball->hitLockAge, 0.3125);

    ball->hitLock = false;
    ball->hitLockAge = 0.0;
    ball->predict(kCoarseTick);
    EXPECT_EQ(ball->hitLockAge, 0.0);
}

TEST_F(BallMotion, StandingPlayerKnocksAFallingBallStraightUp) {
    placeBall(*ball, 256, 70, 0, -300);
    ball->angle = 7.0;
    ball->nextAngle = 7.0;
    // The contact is straight below at (256, 0), the hitter is at rest and the clearance is 60.
    // The ball is placed 20 + 5 + 60 = 85 from the contact, along the line from contact to ball,
    // at the floor speed of 500.
    ASSERT_TRUE(ball->deflect(256, 0, 0, 0, 60));
    // 500 * cos(atan2(70, 0)): the cosine of the double nearest pi/2.
    expectNext(256, 85, 3.061616997868383e-14, 500);
    EXPECT_EQ(ball->nextSpin, 0.0);
    EXPECT_TRUE(ball->hitLock);
    EXPECT_EQ(ball->hitLockAge, 0.0);
    // A deflection writes only the next state.
    EXPECT_EQ(ball->x, 256.0);
    EXPECT_EQ(ball->y, 70.0);
    EXPECT_EQ(ball->vx, 0.0);
    EXPECT_EQ(ball->vy, -300.0);
    EXPECT_EQ(ball->angle, 7.0);
    EXPECT_EQ(ball->nextAngle, 7.0);
}

// The speed is 1.3 times (the hitter's speed, with its horizontal part counted at 0.6, plus 100),
// raised to at least 500. For (0, 750) that is 1.3 x 850 = 1105.
TEST_F(BallMotion, DeflectionSpeedGrowsWithTheHitterAndNeverFallsBelow500) {
    struct Case {
        double hitterVx, hitterVy, speed;
    };
    const Case cases[] = {
        {850, 0, 793},  // a running hitter counts at 0.6 of its speed
        {-850, 0, 793},
        {0, 750, 1105},
        {850, 750, 1309.064883710816},  // 1.3 * (sqrt(510^2 + 750^2) + 100)
        {0, 0, 500},                    // 130 is raised to the floor
        {0, 284, 500},                  // 499.2 is raised as well
        {0, 285, 500.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hitter (" << c.hitterVx << ", " << c.hitterVy << ")");
        // Straight to the right of the contact point, so the speed is all nextVx.
        placeBall(*ball, 250, 0);
        ball->hitLock = false;
        ASSERT_TRUE(ball->deflect(200, 0, c.hitterVx, c.hitterVy, 60));
        // The ball is placed radius + 5 + clearance = 85 to the right of the contact at x = 200.
        expectNext(200 + 20 + 5 + 60, 0, c.speed, 0);
    }
}

TEST_F(BallMotion, SpinFollowsTheBallsSpeedRelativeToTheHitter) {
    struct Case {
        const char* name;
        double vx, vy, hitterVx, hitterVy, spin;
    };
    // Spin is taken from the ball's speed minus the hitter's. Rightward relative motion gives +100
    // and leftward -100; a 45 degree motion up and to the right gives 100 x 0.7071; no relative
    // motion at all gives +100.
    const Case cases[] = {
        {"moving right relative to the hitter", 400, 0, 100, 0, 100},
        {"moving left relative to the hitter", 0, 0, 300, 0, -100},
        {"up and right", 300, 500, 0, 200, 70.71067811865476},
        {"no relative speed", 50, -20, 50, -20, 100},
        {"straight up", 0, 300, 0, 0, 1.2246467991473532e-14},  // 100 * sin(pi) in doubles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBall(*ball, 256, 70, c.vx, c.vy);
        ball->hitLock = false;
        ASSERT_TRUE(ball->deflect(256, 0, c.hitterVx, c.hitterVy, 60));
        EXPECT_EQ(ball->nextSpin, c.spin);
    }
}

TEST_F(BallMotion, DeflectionIsHeldInsideTheWallsWithoutTurningTheBall) {
    struct Case {
        const char* name;
        double contactX, ballX, nextX, nextVx;
    };
    const Case cases[] = {
        // Unclamped nextX would be 10 - 20.6155... and 1014 + 20.6155...
        {"left wall", 10, 5, 20, -121.2678125181665},
        {"right wall", 1014, 1019, 1004, 121.26781251816644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBall(*ball, c.ballX, 20);
        ball->hitLock = false;
        // The direction from contact to ball is (-5, 20) or (5, 20), of length sqrt(425). nextX is
        // clamped to 20 or 1004, but nextVx keeps 500 x (-5 or 5) / sqrt(425), so it still points
        // at the wall.
        ASSERT_TRUE(ball->deflect(c.contactX, 0, 0, 0, 60));
        EXPECT_EQ(ball->nextX, c.nextX);
        EXPECT_EQ(ball->nextVx, c.nextVx);
    }
}

TEST_F(BallMotion, SecondDeflectionInTheSameTickChangesNothing) {
    placeBall(*ball, 256, 70, 30, -300);
    // The first deflection sets hitLock, and a locked ball refuses the second, however hard it is
    // hit.
    ASSERT_TRUE(ball->deflect(256, 0, 0, 0, 60));
    const BallFields afterFirst = fieldsOf(*ball);
    EXPECT_FALSE(ball->deflect(300, 0, 850, 750, 60));
    expectUnchanged(afterFirst, *ball);
}

TEST_F(BallMotion, LockRefusesTheTwoTicksAfterAHitAndFreesTheThird) {
    struct Tick {
        bool deflected;
        bool lockAfterCommit;
        double ageAfterCommit;
    };
    // Tick k deflects; the age is 0.0625 after k + 1 and 0.125 in k + 2,
    // which still refuses because the release comes at that tick's commit.
    const Tick ticks[] = {
        {true, true, 0.0},
        {false, true, 0.0625},
        {false, false, 0.0},
        {true, true, 0.0},
    };
    // Each tick runs predict, deflect, commit in that order, so a deflection overrides the
    // predicted next state. The lock clears only at a commit where its age exceeds 0.1, and then
    // its age returns to 0, so k + 3 is free to deflect.
    placeBall(*ball, 256, 300);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "tick k + " << k);
        ball->predict(kCoarseTick);
        // The contact is 50 below the ball's centre, within reach on every tick, so only the lock
        // decides the result.
        EXPECT_EQ(ball->deflect(ball->x, ball->y - 50, 0, 0, 60), ticks[k].deflected);
        ball->commit();
        EXPECT_EQ(ball->hitLock, ticks[k].lockAfterCommit);
        EXPECT_EQ(ball->hitLockAge, ticks[k].ageAfterCommit);
    }
}

TEST_F(BallMotion, NetFacesAndCornersDeflectUnlessLockedOrOutOfReach) {
    struct Case {
        const char* name;
        double x, y;
        bool locked;
        bool deflected;
        double nextX, nextY, nextVx, nextVy;
    };
    // A clearance of 20 puts a face hit 45 from the face: 496 - 45 = 451 and 528 + 45 = 573. A
    // corner hit needs the squared distance to (496, 60) or (528, 60) to be strictly below 400, so
    // (480, 72), at 16^2 + 12^2 = 400, is left alone.
    const Case cases[] = {
        // Faces: contact on the face at the ball's height, clearance = radius.
        {"left face", 480, 30, false, true, 451, 30.000000000000007, -500, 6.123233995736766e-14},
        {"right face", 544, 30, false, true, 573, 30, 500, 0},
        {"left face while locked", 480, 30, true, false, 480, 30, 0, 0},
        // Corners: 16^2 + 10^2 = 356 < 400.
        {"left top corner", 480, 70, false, true, 474.8000423998728, 73.2499735000795,
         -423.99915200254395, 264.99947000159005},
        {"right top corner", 544, 70, false, true, 549.1999576001272, 73.2499735000795,
         423.999152002544, 264.99947000159},
        {"left top corner while locked", 480, 70, true, false, 480, 70, 0, 0},
        {"clear of the corner (901 > 400)", 470, 75, false, false, 470, 75, 0, 0},
        {"corner distance exactly the radius", 480, 72, false, false, 480, 72, 0, 0},
        {"mirror: exactly the radius on the right", 544, 72, false, false, 544, 72, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBall(*ball, c.x, c.y);
        // The lock is set per case, and a locked ball is deflected by neither a face nor a corner.
        ball->hitLock = c.locked;
        ball->hitLockAge = 0.0;
        ball->bounceOffNet(kNetLeft, kNetRight, kNetBottom, kNetTop);
        expectNext(c.nextX, c.nextY, c.nextVx, c.nextVy);
        // A net deflection sets the lock just as a player's does; a refused one leaves the lock as
        // it was.
        EXPECT_EQ(ball->hitLock, c.locked || c.deflected);
        EXPECT_EQ(ball->x, c.x);
        EXPECT_EQ(ball->y, c.y);
    }
}

// At y = 70 within the net's width, less than a radius above its top, the ball is put at 81 (top
// 60 + radius 20 + 1). vy becomes 400 in both the current and the next state, locked or not, while
// x, vx, the lock and the spin stay.
TEST_F(BallMotion, BallOverTheNetIsLiftedEvenWhileLocked) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        placeBall(*ball, 510, 70, -120, -300);
        ball->hitLock = locked;
        ball->nextSpin = 42.0;
        ball->bounceOffNet(kNetLeft, kNetRight, kNetBottom, kNetTop);
        EXPECT_EQ(ball->y, 81.0);
        EXPECT_EQ(ball->nextY, 81.0);
        EXPECT_EQ(ball->vy, 400.0);
        EXPECT_EQ(ball->nextVy, 400.0);
        EXPECT_EQ(ball->x, 510.0);
        EXPECT_EQ(ball->nextX, 510.0);
        EXPECT_EQ(ball->vx, -120.0);
        EXPECT_EQ(ball->nextVx, -120.0);
        EXPECT_EQ(ball->hitLock, locked);
        EXPECT_EQ(ball->nextSpin, 42.0);
    }
}

TEST_F(BallMotion, CommitReportsWhereTheBallCameDown) {
    struct Case {
        double nextX, nextY;
        Landing landing;
    };
    // A landing needs nextY at or below 0. It counts as the left court only when the ball's right
    // edge, nextX + 20, is short of column 496, so a ball over the net or touching that column
    // counts as the right court.
    const Case cases[] = {
        {475.9, 0, Landing::LeftCourt},  // 495.9 < 496: wholly left of the net
        {476, 0, Landing::RightCourt},   // touching column 496 counts as the right half
        {475.9, 0.001, Landing::InPlay},
        {100, -3, Landing::LeftCourt},
        {512, -3, Landing::RightCourt},  // under the net
        {900, 0, Landing::RightCourt},
        {900, 250, Landing::InPlay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "down at (" << c.nextX << ", " << c.nextY << ")");
        placeBall(*ball, 300, 300);
        ball->nextX = c.nextX;
        ball->nextY = c.nextY;
        EXPECT_EQ(ball->commit(), c.landing);
    }
}

// commit copies each next value into the current one. nextSpin is kept, so the ball goes on
// turning by it each tick.
TEST_F(BallMotion, CommitMakesTheNextStateCurrentAndKeepsTheSpin) {
    placeBall(*ball, 300, 300);
    ball->nextX = 301.5;
    ball->nextY = 299.25;
    ball->nextVx = -17.125;
    ball->nextVy = 33.5;
    ball->nextAngle = 12.75;
    ball->nextSpin = -3.5;
    ball->commit();
    EXPECT_EQ(ball->x, 301.5);
    EXPECT_EQ(ball->y, 299.25);
    EXPECT_EQ(ball->vx, -17.125);
    EXPECT_EQ(ball->vy, 33.5);
    EXPECT_EQ(ball->angle, 12.75);
    EXPECT_EQ(ball->nextSpin, -3.5);
}

// Commit neither ages the lock nor releases it at exactly 0.1, because release needs the age to
// exceed that.
TEST_F(BallMotion, LockHeldForExactlyTheLockTimeIsNotYetReleased) {
    ball->hitLock = true;
    ball->hitLockAge = 0.1;
    ball->commit();
    EXPECT_TRUE(ball->hitLock);
    EXPECT_EQ(ball->hitLockAge, 0.1);
}

}  // namespace
