#include "ai/computer_player.h"

#include <cmath>

#include "core/court.h"

namespace {

// The computer models the ball's height as by + bvy t - g t^2, taking the real
// gravity g as the t^2 coefficient where a fall has g / 2: it expects the ball
// sooner, and nearer its present column, than it will come. The roots of that
// quadratic have 4 g under the square root and 2 g below the line.
const double kModelPull = kGravity;
const double kModelDiscriminantFactor = 4 * kModelPull;
const double kModelDivisor = 2 * kModelPull;

const double kTargetHeightShare = 0.5;  // of the radius, above the base
const double kAimScale = 512.0;
const double kAimShare = 0.7;
const double kAimSide = 0.6;
const double kDeadZone = 5.0;
const double kLastMoment = 0.1;  // seconds: too late to back away or to jump
const double kJumpReach = 80.0;
const double kJumpColumnSlack = 5.0;  // past the court's middle

// The later moment at which the modelled ball comes down through the given
// height; not above 0 when it never does.
double arrivalTime(const Ball& ball, double height) {
    const double d = ball.vy * ball.vy + kModelDiscriminantFactor * (ball.y - height);
    if (d < 0.0) return 0.0;
    return (ball.vy + std::sqrt(d)) / kModelDivisor;
}

}  // namespace

void steerComputerPlayer(const ControlKeys& keys, KeyList& keyList, const Ball& ball,
                         const Player& player) {
    const double px = player.x, py = player.y, r = player.radius;
    const double t = arrivalTime(ball, kTargetHeightShare * r + py);
    if (!(t > 0.0)) return;
    const double landingX = ball.x + ball.vx * t;

    // Every column below is measured towards the net, the halves being mirror
    // images about the court's middle: side is +1 on the left half, -1 on the
    // right, and multiplying by it is exact, so both halves keep their results.
    const bool leftHalf = px < kCourtMiddle;
    const double side = leftHalf ? 1.0 : -1.0;
    const double home = leftHalf ? kLeftStartColumn : kRightStartColumn;
    const int towardNet = leftHalf ? keys.right : keys.left;
    const int awayFromNet = leftHalf ? keys.left : keys.right;

    // The aim column is where the computer wants the ball to come down: a little
    // on the net's side of the player's centre, so that the dome sends it over,
    // and further out the nearer the player stands to the net.
    const double aim = px + ((side * (px - home)) / kAimScale + 1) * kAimShare * r * (side * kAimSide);
    if (side * aim < side * landingX - kDeadZone) {
        keyList.push_back(towardNet);
    } else if (side * aim > side * landingX + kDeadZone && t > kLastMoment) {
        keyList.push_back(awayFromNet);
    }

    const double dist = std::sqrt((ball.x - px) * (ball.x - px) + (ball.y - py) * (ball.y - py));
    const bool ballOnMySide = side * ball.x < side * kCourtMiddle + kJumpColumnSlack;
    if (dist < kJumpReach && t < kLastMoment && ballOnMySide) keyList.push_back(keys.jump);
}
