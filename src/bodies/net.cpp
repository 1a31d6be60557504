#include "bodies/net.h"

#include "core/truncate.h"
#include "drawing/sprites.h"

Net::Net(int left, int right, int bottom, int top)
    : left(left),
      bottom(bottom),
      right(right),
      top(top),
      sprite(drawing::paintNetSprite(truncateToInt(this->right - this->left),
                                     truncateToInt(this->top - this->bottom))) {}
