#include "bodies/ball.h"

#include <cmath>

#include "core/court.h"
#include "core/maths.h"
#include "core/portable_trig.h"

namespace {

const double kWallMargin = 0.1;        // how far from a wall a bounced ball is put
const double kHitLockSeconds = 0.1;
const double kMinDeflectSpeed = 500.0;
const double kHitterRunShare = 0.6;    // a hitter's running counts at this share
const double kDeflectBoost = 1.3;
const double kDeflectBaseSpeed = 100.0;
const double kDeflectGap = 5.0;        // extra distance between contact point and ball
const double kFullSpin = 100.0;        // hundredths of a radian per tick
const double kNetLiftSpeed = 400.0;

}  // namespace

Ball::Ball(int x, int y, double radius)
    : hitLock(false),
      hitLockAge(0.0),
      x(x),
      y(y),
      vx(0.0),
      vy(0.0),
      nextX(0.0),
      nextY(0.0),
      nextVx(0.0),
      nextVy(0.0),
      angle(0.0),
      nextAngle(0.0),
      nextSpin(0.0),
      radius(radius) {}

void Ball::predict(double dt) {
    if (hitLock) hitLockAge += dt;
    nextVy = vy - kGravity * dt;
    nextX = x + vx * dt;
    nextY = y + vy * dt;
    nextAngle = angle + nextSpin;
    nextVx = vx;
    if (nextX - radius < 0.0) {
        nextVx = -nextVx;
        nextX = radius + kWallMargin;
    }
    if (nextX + radius > kCourtWidth) {
        nextVx = -nextVx;
        nextX = kCourtWidth - radius - kWallMargin;
    }
}

bool Ball::deflect(double contactX, double contactY, double hitterVx, double hitterVy,
                   double clearance) {
    if (hitLock) return false;
    hitLock = true;
    hitLockAge = 0.0;

    const double run = kHitterRunShare * hitterVx;
    double speed = kDeflectBoost * (std::sqrt(run * run + hitterVy * hitterVy) + kDeflectBaseSpeed);
    if (kMinDeflectSpeed > speed) speed = kMinDeflectSpeed;

    // Our own trigonometry, not the C library's: its last bit differs between
    // builds, and a ball that grazes a dome one bit apart can miss it.
    const double a = portable::atan2(y - contactY, x - contactX);
    const double cosA = portable::cos(a);
    const double sinA = portable::sin(a);
    nextVx = speed * cosA;
    nextVy = speed * sinA;

    const double d = radius + kDeflectGap + clearance;
    nextX = contactX + d * cosA;
    nextY = contactY + d * sinA;

    nextSpin = kFullSpin * portable::sin(portable::atan2(vy - hitterVy, vx - hitterVx) + kPi / 2);

    if (nextX < radius) nextX = radius;
    if (nextX + radius > kCourtWidth) nextX = kCourtWidth - radius;
    return true;
}

void Ball::bounceOffNet(double left, double right, double bottom, double top) {
    if (left < x && x < right) {
        // Over the net: lifted clear of its top, whatever the lock says.
        y = nextY = top + radius + 1.0;
        vy = nextVy = kNetLiftSpeed;
        return;
    }
    if (bottom < y && y < top) {
        const double face = x < left ? left : right;
        deflect(face, y, 0.0, 0.0, radius);
        return;
    }
    const double toLeftTop = (x - left) * (x - left) + (y - top) * (y - top);
    const double toRightTop = (x - right) * (x - right) + (y - top) * (y - top);
    if (x < left && radius * radius > toLeftTop) {
        deflect(left, top, 0.0, 0.0, 0.0);
    } else if (x > right && radius * radius > toRightTop) {
        deflect(right, top, 0.0, 0.0, 0.0);
    }
}

Landing Ball::commit() {
    if (hitLockAge > kHitLockSeconds) {
        hitLock = false;
        hitLockAge = 0.0;
    }
    x = nextX;
    y = nextY;
    vx = nextVx;
    vy = nextVy;
    angle = nextAngle;
    if (y <= 0.0) return x + radius < kNetLeftColumn ? Landing::LeftCourt : Landing::RightCourt;
    return Landing::InPlay;
}
