/*
 * Background controls for the scenery. A seed maps to a plain colour, and the fade rate moves with
 * keys while staying within kMinFadeRate and kMaxFadeRate. The background bitmap is either painted
 * over in the seed's colour or reloaded from its file, and Scenery::draw lays it over each frame
 * at the alpha the fade rate gives.
 */
#include "render/backgrounds.h"

#include <cmath>
#include <utility>

#include <allegro5/allegro_primitives.h>

#include "core/court.h"
#include "core/data_files.h"
#include "core/fade_rate.h"
#include "core/maths.h"
#include "core/truncate.h"
#include "drawing/loading.h"
#include "drawing/target_scope.h"
#include "render/scenery.h"

namespace {

const double kFadeRateChangePerSecond = 900.0;

// Keeps the low eight bits, so 300 gives 44.
unsigned char lowByte(int value) { return static_cast<unsigned char>(static_cast<unsigned>(value) & 0xFFu); }

}  // namespace

// Seed 4 gives red as the low byte of 4 x pi x pi truncated, which is 39; green from 4 x 2, which
// is 8; and blue 4.
Rgb backgroundColourForSeed(int seed) {
    const double s = seed;
    return {lowByte(truncateOrIntMin((s * kPi) * kPi)), lowByte(truncateOrIntMin(s * std::sqrt(s))),
            lowByte(seed)};
}

void Scenery::raiseFadeRate(double dt) {
    // At dt = 1/60 a call adds 15 to the rate before the cap.
    const int raised = truncateToInt(fadeRate + kFadeRateChangePerSecond * dt);
    fadeRate = raised > kMaxFadeRate ? kMaxFadeRate : raised;
}

void Scenery::lowerFadeRate(double dt) {
    const int lowered = truncateToInt(fadeRate + (-kFadeRateChangePerSecond * dt));
    fadeRate = lowered < kMinFadeRate ? kMinFadeRate : lowered;
}

void Scenery::paintBackground(int seed) {
    const Rgb colour = backgroundColourForSeed(seed);
    drawing::ScopedDrawingTarget onBackground(background.get());
    al_draw_filled_rectangle(0.0f, 0.0f, kCourtWidth, kCourtHeight,
                             al_map_rgb(colour.r, colour.g, colour.b));
}

// Loads before letting go of the old image, so that a file that has gone
// missing leaves the current background in place.
void Scenery::reloadBackground() {
    drawing::BitmapPtr fresh = drawing::loadImage(kBackgroundFile);
    if (fresh) background = std::move(fresh);
}
