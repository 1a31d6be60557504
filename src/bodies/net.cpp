#include "bodies/net.h"

#include "render/sprites.h"
#include "world/truncate.h"

Net::Net(int left, int right, int bottom, int top)
    : left(left),
      bottom(bottom),
      right(right),
      top(top),
      sprite(paintNetSprite(truncateToInt(this->right - this->left),
                            truncateToInt(this->top - this->bottom))) {}

Net::~Net() { al_destroy_bitmap(sprite); }
