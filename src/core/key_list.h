#pragma once

#include <vector>

// The key codes (Allegro's) that count as pressed during one tick, in the order
// they were added. The shell fills it, the computer player appends to it and
// each player reads it from first to last, so the last direction code wins.
using KeyList = std::vector<int>;
