#pragma once

class Net {
public:
    Net(int left, int right, int bottom, int top);  // not the order of the fields

    double left;
    double bottom;
    double right;
    double top;
};
