#pragma once

// How well a colour stands out against an image: the WCAG 2 contrast ratio,
// taken pixel by pixel over a region and summed up by a low percentile, so
// that a few stray pixels (a star, a seam) do not decide the figure but a
// patch that swallows the colour does.

#include <algorithm>
#include <cmath>
#include <vector>

#include <allegro5/allegro.h>

namespace volley_test {

// Channels on the 0..255 sRGB scale; fractional once colours are mixed.
struct Colour {
    double r;
    double g;
    double b;
};

// Light as the eye weighs it: sRGB channels made linear, green counting most.
inline double relativeLuminance(const Colour& c) {
    auto linear = [](double channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// 1 for equal light, 21 for black against white; the order does not matter.
inline double contrastRatio(const Colour& a, const Colour& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` laid at opacity alpha / 255 on `under`, the way the game blends.
inline Colour blend(const Colour& over, const Colour& under, double alpha) {
    const double t = alpha / 255.0;
    return {over.r * t + under.r * (1 - t), over.g * t + under.g * (1 - t),
            over.b * t + under.b * (1 - t)};
}

// The value below which `fraction` of the values lie (nearest rank).
inline double lowPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    const size_t rank = static_cast<size_t>(std::ceil(fraction * values.size()));
    const size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[index];
}

// Screen columns and rows, each range inclusive of its first and exclusive of
// its last.
struct Region {
    int left;
    int top;
    int right;
    int bottom;
};

// The fifth percentile, over the region, of the contrast between `ink` laid
// at opacity alpha / 255 on each pixel of the image and that pixel itself.
inline double inkContrast(ALLEGRO_BITMAP* image, const Region& region, const Colour& ink,
                          double alpha) {
    const double kFraction = 0.05;
    std::vector<double> ratios;
    ratios.reserve(static_cast<size_t>(region.right - region.left) * (region.bottom - region.top));
    al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(image, x, y), &r, &g, &b);
            const Colour ground{double(r), double(g), double(b)};
            ratios.push_back(contrastRatio(blend(ink, ground, alpha), ground));
        }
    }
    al_unlock_bitmap(image);
    return lowPercentile(std::move(ratios), kFraction);
}

}  // namespace volley_test
