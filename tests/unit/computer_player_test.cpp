// The computer player: which of a player's codes it appends for a given ball.
// Every case on the left half has its mirror image about column 512 on the
// right half. Figures in the comments are for a player radius of 60.

#include <memory>

#include <gtest/gtest.h>

#include "ai/computer_player.h"
#include "sim_fixture.h"
#include "core/control_keys.h"
#include "core/key_list.h"

namespace {

using sim_test::placeBall;
using sim_test::placePlayer;

const ControlKeys kLeftKeys{1, 4, 23};
const ControlKeys kRightKeys{82, 83, 84};

class ComputerPlayer : public sim_test::CanvasTest {
protected:
    void SetUp() override {
        sim_test::CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        ball = std::make_unique<Ball>(256, 300, 20.0);
        left = std::make_unique<Player>(256);
        right = std::make_unique<Player>(768);
    }

    void TearDown() override {
        ball.reset();
        left.reset();
        right.reset();
        sim_test::CanvasTest::TearDown();
    }

    std::unique_ptr<Ball> ball;
    std::unique_ptr<Player> left;
    std::unique_ptr<Player> right;
};

struct SteerCase {
    const char* name;
    bool rightSide;
    double ballX, ballY, ballVx, ballVy;
    double playerX, playerY;
    KeyList appended;
};

TEST_F(ComputerPlayer, AppendsTheCodesThatTheBallCallsFor) {
    const SteerCase cases[] = {
        // Ball at rest at (300, 400): T 0.45338, X 300, aim 281.2 < X - 5.
        {"walks towards the net", false, 300, 400, 0, 0, 256, 0, {4}},
        {"mirror: walks towards the net", true, 724, 400, 0, 0, 768, 0, {82}},
        // T 0.091532 is too late to back away; distance 114.61 too far to jump.
        {"too late to back away", false, 200, 100, 0, -600, 256, 0, {}},
        {"mirror: too late to back away", true, 824, 100, 0, -600, 768, 0, {}},
        // T 0.087449, distance 71.386: close and about to arrive.
        {"jumps", false, 270, 70, 0, -300, 256, 0, {23}},
        {"mirror: jumps", true, 754, 70, 0, -300, 768, 0, {84}},
        // A moving ball: X = 256 + 200 * 0.55034 = 366.07.
        {"follows a flying ball", false, 256, 300, 200, 500, 256, 0, {4}},
        {"mirror: follows a flying ball", true, 768, 300, -200, 500, 768, 0, {82}},
        // Below the target height of 30 and not rising: D < 0.
        {"ball below the target height", false, 100, 20, 0, 0, 256, 0, {}},
        {"mirror: ball below the target height", true, 924, 20, 0, 0, 768, 0, {}},
        {"falling below the target height", false, 100, 20, 0, -10, 256, 0, {}},
        {"mirror: falling below the target height", true, 924, 20, 0, -10, 768, 0, {}},
        // At the target height and falling: T is exactly 0, though the aim
        // (281.2) is far from the ball's column.
        {"ball at the target height, falling", false, 400, 30, 0, -300, 256, 0, {}},
        {"mirror: at the target height, falling", true, 624, 30, 0, -300, 768, 0, {}},
        {"ball at the target height, at rest", false, 400, 30, 0, 0, 256, 0, {}},
        // Against the net, aim 470.06, landing far over on the other half.
        {"presses against the net", false, 800, 400, 0, 0, 436, 0, {4}},
        {"mirror: presses against the net", true, 224, 400, 0, 0, 588, 0, {82}},
        // T exactly 0.1 (sqrt(7200 * 18) / 3600) neither backs away nor jumps.
        {"T exactly 0.1", false, 200, 48, 0, 0, 256, 0, {}},
        {"T just above 0.1 backs away", false, 200, 48.1, 0, 0, 256, 0, {1}},
        {"T just below 0.1 jumps", false, 200, 47.9, 0, 0, 256, 0, {23}},
        {"mirror: T exactly 0.1", true, 824, 48, 0, 0, 768, 0, {}},
        {"mirror: T just above 0.1 backs away", true, 824, 48.1, 0, 0, 768, 0, {83}},
        {"mirror: T just below 0.1 jumps", true, 824, 47.9, 0, 0, 768, 0, {84}},
        // The target height is measured from the player's base: T is 0.1 again.
        {"player in the air", false, 200, 148, 0, 0, 256, 100, {}},
        // Jump columns: the ball must be left of 517 (right of 507).
        {"ball at column 517", false, 517, 40, 0, -300, 470, 0, {4}},
        {"ball just left of 517", false, 516.9, 40, 0, -300, 470, 0, {4, 23}},
        {"mirror: ball at column 507", true, 507, 40, 0, -300, 554, 0, {82}},
        {"mirror: ball just right of 507", true, 507.1, 40, 0, -300, 554, 0, {82, 84}},
        // Column 512 belongs to the right half: aim 474.2, the ball at 512.
        {"player at the court's middle", true, 512, 400, 0, 0, 512, 0, {83}},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Player& player = c.rightSide ? *right : *left;
        placeBall(*ball, c.ballX, c.ballY, c.ballVx, c.ballVy);
        placePlayer(player, c.playerX, c.playerY);
        KeyList keys;
        steerComputerPlayer(c.rightSide ? kRightKeys : kLeftKeys, keys, *ball, player);
        EXPECT_EQ(keys, c.appended);
    }
}

TEST_F(ComputerPlayer, AppendsAfterTheCodesAlreadyInTheList) {
    placeBall(*ball, 300, 400);
    placePlayer(*left, 256, 0);
    KeyList keys{99, 1, 83};
    steerComputerPlayer(kLeftKeys, keys, *ball, *left);
    EXPECT_EQ(keys, (KeyList{99, 1, 83, 4}));
}

TEST_F(ComputerPlayer, ItsDirectionOverridesAPersonsKeyOnTheSamePlayer) {
    // A person holds A; the computer wants to walk right.
    placeBall(*ball, 300, 400);
    placePlayer(*left, 256, 0);
    KeyList keys{1};
    steerComputerPlayer(kLeftKeys, keys, *ball, *left);
    left->predict(keys, kTickSeconds);
    EXPECT_EQ(left->nextVx, 850.0);

    // Within the dead zone the computer appends no direction: the person's key acts.
    placeBall(*ball, 281.2, 400);
    keys = {1};
    steerComputerPlayer(kLeftKeys, keys, *ball, *left);
    EXPECT_EQ(keys, KeyList{1});
    left->predict(keys, kTickSeconds);
    EXPECT_EQ(left->nextVx, -850.0);
}

}  // namespace
