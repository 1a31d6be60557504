/*
 * Stores the net's four edges as doubles from whole-pixel arguments.
 */
#include "bodies/net.h"

Net::Net(int left, int right, int bottom, int top)
    : left(left), bottom(bottom), right(right), top(top) {}
