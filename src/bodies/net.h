#pragma once

#include <allegro5/allegro.h>

class Net {
public:
    Net(int left, int right, int bottom, int top);
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    void draw() const;

    double left;
    double bottom;
    double right;
    double top;
    ALLEGRO_BITMAP* sprite;  // owned: the grid
};
