#include "bodies/player.h"

#include "core/court.h"

namespace {

const double kRunSpeed = 850.0;
const double kJumpSpeed = 750.0;
const double kHighestJumpBase = 1.0;  // a player this close to the floor may still jump

// A player's keys are decided by the net's left edge (its colour, on the
// drawing side, by the court's middle).
const int kLastLeftKeysColumn = kNetLeftColumn - 1;

}  // namespace

Player::Player(int x)
    : score(0),
      x(x),
      y(0.0),
      vx(0.0),
      vy(0.0),
      nextX(x),
      nextY(0.0),
      nextVx(0.0),
      nextVy(0.0),
      radius(kPlayerRadius),
      keys(x <= kLastLeftKeysColumn ? kLeftPlayerKeys : kRightPlayerKeys) {}

void Player::predict(const KeyList& keyList, double dt) {
    const double r = radius;
    nextVx = 0.0;
    nextVy = vy - kGravity * dt;
    for (int code : keyList) {
        if (code == keys.left) {
            nextVx = -kRunSpeed;
        } else if (code == keys.right) {
            nextVx = kRunSpeed;
        } else if (code == keys.jump) {
            if (y <= kHighestJumpBase) nextVy = kJumpSpeed;
        }
    }
    // The position moves with the speeds the tick started with.
    nextX = x + vx * dt;
    nextY = y + vy * dt;
    if (nextY < 0.0) nextY = 0.0;
    // The side is judged against the net's far edge; the player's edge is held at the near one.
    if (nextX >= kNetLeftColumn - r && x <= kNetRightColumn - r) nextX = kNetLeftColumn - r;
    if (nextX <= kNetRightColumn + r && x >= kNetLeftColumn + r) nextX = kNetRightColumn + r;
    if (nextX + r > kCourtWidth) nextX = kCourtWidth - r;
    if (nextX - r < 0.0) nextX = r;
}

void Player::commit() {
    x = nextX;
    y = nextY;
    vx = nextVx;
    vy = nextVy;
}
