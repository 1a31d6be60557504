#pragma once

#include "tick/tick.h"

// Where the 1024 x 600 frame lands on a display of another size: as large as
// fits with its shape kept, centred, black bars on the two other sides.
struct FrameFit {
    int x;
    int y;
    int width;
    int height;
};

FrameFit fitFrame(int displayWidth, int displayHeight);

// F11, or Enter with either Alt key, switches between the window and full
// screen. The keyboard is read once a tick, so a press counts once however
// many ticks it is held.
class FullScreenKeys {
public:
    bool pressed(const KeyDown& keyboard);

    bool wasDown = false;
};
