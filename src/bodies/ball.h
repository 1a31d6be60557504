#pragma once

#include "core/outcomes.h"

// The ball. Each tick runs in two phases: predict() and the deflections read
// the current state and write only the next one; commit() makes it current.
class Ball {
public:
    // At rest at (x, y). The radius comes from the ball's picture, which the
    // drawing side loads: half its width, in whole pixels.
    Ball(int x, int y, double radius);

    void predict(double dt);
    bool deflect(double contactX, double contactY, double hitterVx, double hitterVy,
                 double clearance);
    void bounceOffNet(double left, double right, double bottom, double top);
    Landing commit();

    bool hitLock;       // a deflection happened recently; deflect() refuses while set
    double hitLockAge;  // seconds the lock has been held
    // current state (read by everything during a tick)
    double x;
    double y;
    double vx;
    double vy;
    // next state (written by predict and the deflections, made current by commit)
    double nextX;
    double nextY;
    double nextVx;
    double nextVy;
    double angle;      // hundredths of a radian
    double nextAngle;
    double nextSpin;   // hundredths of a radian added per tick; kept between deflections
    double radius;     // half the picture's width, in whole pixels
};
