#pragma once

#include "core/control_keys.h"
#include "core/key_list.h"

// A half-disc player; x, y is the centre of its flat base. Two-phase like the
// ball: predict() writes the next state, commit() makes it current.
class Player {
public:
    explicit Player(int x);  // the column picks the keys

    void predict(const KeyList& keyList, double dt);
    void commit();

    int score;
    // current state
    double x;
    double y;
    double vx;
    double vy;
    // next state
    double nextX;
    double nextY;
    double nextVx;
    double nextVy;
    double radius;
    ControlKeys keys;
};
