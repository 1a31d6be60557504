#include "render/backgrounds.h"

#include <climits>
#include <cmath>

#include <allegro5/allegro_primitives.h>

#include "render/drawing_state.h"
#include "world/court.h"
#include "world/data_files.h"
#include "world/game.h"
#include "world/truncate.h"

namespace {

const double kFadeRateChangePerSecond = 900.0;
const double kPi = 3.141592653589793;

// The x86 conversion: a value outside the int range, or NaN, becomes INT_MIN.
int truncateOrIntMin(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}

unsigned char lowByte(int value) { return static_cast<unsigned char>(static_cast<unsigned>(value) & 0xFFu); }

}  // namespace

Rgb backgroundColourForSeed(int seed) {
    const double s = seed;
    return {lowByte(truncateOrIntMin((s * kPi) * kPi)), lowByte(truncateOrIntMin(s * std::sqrt(s))),
            lowByte(seed)};
}

void Game::raiseFadeRate(double dt) {
    const int raised = truncateToInt(fadeRate + kFadeRateChangePerSecond * dt);
    fadeRate = raised > kMaxFadeRate ? kMaxFadeRate : raised;
}

void Game::lowerFadeRate(double dt) {
    const int lowered = truncateToInt(fadeRate + (-kFadeRateChangePerSecond * dt));
    fadeRate = lowered < kMinFadeRate ? kMinFadeRate : lowered;
}

void Game::paintBackground(int seed) {
    const Rgb colour = backgroundColourForSeed(seed);
    al_set_target_bitmap(background);
    al_draw_filled_rectangle(0.0f, 0.0f, kCourtWidth, kCourtHeight,
                             al_map_rgb(colour.r, colour.g, colour.b));
    drawing::targetFrameCanvas();
}

// Loads before letting go of the old image, so that a file that has gone
// missing leaves the current background in place.
void Game::reloadBackground() {
    ALLEGRO_BITMAP* fresh = al_load_bitmap_flags(kBackgroundFile, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    if (!fresh) return;
    al_destroy_bitmap(background);
    background = fresh;
}
