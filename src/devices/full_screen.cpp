/*
 * Fits the court's frame to a display and turns the full-screen keys into one press per hold.
 * FullScreenKeys keeps the last tick's state in wasDown, so pressed must be called once a tick.
 */
#include "devices/full_screen.h"

#include <algorithm>
#include <cmath>

#include <allegro5/keycodes.h>

#include "core/court.h"

FrameFit fitFrame(int displayWidth, int displayHeight) {
    const double scale = std::min(static_cast<double>(displayWidth) / kCourtWidth,
                                  static_cast<double>(displayHeight) / kCourtHeight);
    // A display with no width or height gives scale 0 and an empty fit.
    if (!(scale > 0.0)) return {0, 0, 0, 0};
    // The min keeps rounding within the display: on 1366 x 768 the scale is 1.28, giving 1311 x
    // 768 at x 27.
    const int width = std::min(displayWidth, static_cast<int>(std::lround(kCourtWidth * scale)));
    const int height = std::min(displayHeight, static_cast<int>(std::lround(kCourtHeight * scale)));
    return {(displayWidth - width) / 2, (displayHeight - height) / 2, width, height};
}

bool FullScreenKeys::pressed(const KeyDown& keyboard) {
    const bool alt = keyboard(ALLEGRO_KEY_ALT) || keyboard(ALLEGRO_KEY_ALTGR);
    const bool enter = keyboard(ALLEGRO_KEY_ENTER) || keyboard(ALLEGRO_KEY_PAD_ENTER);
    const bool down = keyboard(ALLEGRO_KEY_F11) || (alt && enter);
    const bool press = down && !wasDown;
    wasDown = down;
    return press;
}
