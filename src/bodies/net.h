#pragma once

#include "drawing/handles.h"

class Net {
public:
    Net(int left, int right, int bottom, int top);  // not the order of the fields

    void draw() const;

    double left;
    double bottom;
    double right;
    double top;
    drawing::BitmapPtr sprite;  // the grid
};
