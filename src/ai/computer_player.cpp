#include "ai/computer_player.h"

#include <cmath>

#include "world/court.h"

namespace {

// The computer models the ball as by + bvy t - 1800 t^2: it expects the ball
// sooner, and nearer its present column, than gravity will bring it.
const double kModelDiscriminantFactor = 7200.0;
const double kModelDivisor = 3600.0;
const double kTargetHeightShare = 0.5;  // of the radius, above the base
const double kAimScale = 512.0;
const double kAimShare = 0.7;
const double kAimSide = 0.6;
const double kDeadZone = 5.0;
const double kLastMoment = 0.1;  // seconds: too late to back away or to jump
const double kJumpReach = 80.0;
const double kJumpColumnSlack = 5.0;  // past the court's middle

}  // namespace

void steerComputerPlayer(const ControlKeys& keys, KeyList& keyList, const Ball& ball,
                         const Player& player) {
    const double bx = ball.x, by = ball.y, bvx = ball.vx, bvy = ball.vy;
    const double px = player.x, py = player.y, r = player.radius;

    const double d = bvy * bvy + kModelDiscriminantFactor * (by - (kTargetHeightShare * r + py));
    if (d < 0.0) return;
    const double t = (bvy + std::sqrt(d)) / kModelDivisor;
    if (!(t > 0.0)) return;

    const double landingX = bx + bvx * t;
    const double dist = std::sqrt((bx - px) * (bx - px) + (by - py) * (by - py));
    const bool leftHalf = px < kCourtMiddle;

    if (leftHalf) {
        const double aim = px + ((px - kLeftStartColumn) / kAimScale + 1) * kAimShare * r * kAimSide;
        if (aim < landingX - kDeadZone) {
            keyList.push_back(keys.right);
        } else if (aim > landingX + kDeadZone && t > kLastMoment) {
            keyList.push_back(keys.left);
        }
    } else {
        const double aim =
            px + ((kRightStartColumn - px) / kAimScale + 1) * kAimShare * r * -kAimSide;
        if (aim < landingX - kDeadZone && t > kLastMoment) {
            keyList.push_back(keys.right);
        } else if (aim > landingX + kDeadZone) {
            keyList.push_back(keys.left);
        }
    }

    const bool ballOnMySide = leftHalf ? bx < kCourtMiddle + kJumpColumnSlack
                                       : bx > kCourtMiddle - kJumpColumnSlack;
    if (dist < kJumpReach && t < kLastMoment && ballOnMySide) keyList.push_back(keys.jump);
}
