#pragma once

#include <limits>

#include "bitmap.h"

namespace runtime {

// The pixels of a row that a drawing wrote, from the first to the last, to
// be marked drawn: clear texels left out mark nothing.
class RowReach {
public:
    void add(int x) {
        if (x < first_) first_ = x;
        last_ = x;
    }

    void mark(ALLEGRO_BITMAP* target, int y) const {
        if (last_ >= first_) markDrawn(target, first_, y, last_ + 1, y + 1);
    }

private:
    int first_ = std::numeric_limits<int>::max(), last_ = -1;
};

}  // namespace runtime
