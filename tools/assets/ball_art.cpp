#include "assets/ball_art.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"

namespace {

const float kCentre = kBallArtSize / 2.0f;
const float kRadius = kBallArtSize / 2.0f;
const float kRimWidth = 1.6f;
const float kSeamWidth = 0.9f;

// Each group's panels are rings about a point outside the ball, so they curve
// round it like a real ball's stitched strips; the three points are a third
// of a turn apart.
const int kGroups = 3;
const float kGroupDistance = 32.0f;
const float kFirstRing = 11.0f;  // just outside the rim, so the outer panel shows whole
const float kRingWidth = 6.5f;
const int kRingsPerGroup = 4;

struct Rgb {
    unsigned char r, g, b;
};
const Rgb kWhite{246, 244, 236}, kBlue{38, 92, 196}, kYellow{250, 198, 40};
const Rgb kRim{52, 58, 90}, kSeam{70, 74, 96};

// One group differs from the other two, so the ball never looks the same
// after a third of a turn and its spin reads at any speed.
const Rgb kPanels[kGroups][kRingsPerGroup] = {
    {kYellow, kWhite, kYellow, kBlue},
    {kWhite, kBlue, kWhite, kBlue},
    {kBlue, kWhite, kBlue, kBlue},
};

float groupDistance(int group, float x, float y) {
    const float heading = static_cast<float>(-kPi / 2 + group * 2 * kPi / kGroups);
    return std::hypot(x - (kCentre + kGroupDistance * std::cos(heading)),
                      y - (kCentre + kGroupDistance * std::sin(heading)));
}

ALLEGRO_COLOR opaque(const Rgb& c, float light) {
    return al_map_rgba_f(c.r / 255.0f * light, c.g / 255.0f * light, c.b / 255.0f * light, 1.0f);
}

// The panel colour, or a seam where two groups or two rings meet.
Rgb panelAt(float x, float y) {
    float distances[kGroups];
    for (int g = 0; g < kGroups; ++g) distances[g] = groupDistance(g, x, y);
    const int group = static_cast<int>(std::min_element(distances, distances + kGroups) - distances);
    float runnerUp = 1e9f;
    for (int g = 0; g < kGroups; ++g) {
        if (g != group) runnerUp = std::min(runnerUp, distances[g]);
    }
    if (runnerUp - distances[group] < kSeamWidth) return kSeam;
    const float rings = (distances[group] - kFirstRing) / kRingWidth;
    const float intoRing = (rings - std::floor(rings)) * kRingWidth;
    if (intoRing < kSeamWidth / 2 || kRingWidth - intoRing < kSeamWidth / 2) return kSeam;
    const int ring = std::clamp(static_cast<int>(std::floor(rings)), 0, kRingsPerGroup - 1);
    return kPanels[group][ring];
}

}  // namespace

Shape ballShape() {
    return [](float x, float y) {
        const float fromCentre = std::hypot(x - kCentre, y - kCentre);
        if (fromCentre > kRadius) return al_map_rgba_f(0, 0, 0, 0);
        if (fromCentre > kRadius - kRimWidth) return opaque(kRim, 1.0f);
        // A little darker towards the rim, the same all round, so it turns with
        // the ball without looking lit from a turning side.
        const float edge = fromCentre / kRadius;
        return opaque(panelAt(x, y), 1.0f - 0.15f * edge * edge * edge * edge);
    };
}

drawing::BitmapPtr drawBallArt() {
    ArtCanvas art(kBallArtSize, kBallArtSize);
    if (!art.bitmap) return nullptr;
    layShape(ballShape(), {0, 0, kBallArtSize, kBallArtSize}, {0, 0, 1});
    return std::move(art.bitmap);
}
