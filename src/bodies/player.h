#pragma once

#include <allegro5/allegro.h>

#include "world/control_keys.h"
#include "world/key_list.h"

// A half-disc player; x, y is the centre of its flat base. Two-phase like the
// ball: predict() writes the next state, commit() makes it current.
class Player {
public:
    explicit Player(int x);  // the column picks the colour and the keys
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void predict(KeyList keyList, double dt);
    void commit();
    void draw(double ballX, double ballY) const;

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
    ALLEGRO_BITMAP* sprite;  // owned: the dome
    ControlKeys keys;
};
