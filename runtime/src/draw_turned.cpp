#include <algorithm>
#include <cmath>

#include "bitmap.h"
#include "blend.h"
#include "fault.h"
#include "row_reach.h"
#include "state.h"
#include "vectors.h"

namespace runtime {
namespace {

// A bitmap turned onto the target: the target point (px, py), measured from
// (dx, dy), comes from the bitmap's (px c + py s + cx, -px s + py c + cy).
struct Turn {
    ALLEGRO_BITMAP* bitmap;
    float c, s, cx, cy, dx, dy, w, h;

    bool inside(float u, float v) const { return u >= 0.0f && u < w && v >= 0.0f && v < h; }
};

// Narrows [lowest, highest] to the p for which 0 <= k p + b < size, as far
// as rounding allows: a slope too flat to solve for narrows nothing.
void narrow(double& lowest, double& highest, double k, double b, double size) {
    if (std::fabs(k) < 1e-3) return;
    const double p0 = -b / k, p1 = (size - b) / k;
    lowest = std::max(lowest, std::min(p0, p1));
    highest = std::min(highest, std::max(p0, p1));
}

// The pixels of row y, within [x0, x1], whose centres may fall inside the
// turned bitmap: the exact range, solved in doubles, widened by two pixels on
// each side so that no centre the per-pixel test takes is left out.
bool rowRange(const Turn& t, int y, int x0, int x1, int& first, int& last) {
    const double py = y + 0.5 - t.dy;
    double lowest = -1e30, highest = 1e30;
    narrow(lowest, highest, t.c, py * t.s + t.cx, t.w);
    narrow(lowest, highest, -t.s, py * t.c + t.cy, t.h);
    if (lowest > highest) return false;
    const double margin = 2.0;
    first = static_cast<int>(std::max<double>(x0, std::floor(lowest + t.dx - 0.5 - margin)));
    last = static_cast<int>(std::min<double>(x1, std::ceil(highest + t.dx - 0.5 + margin)));
    return first <= last;
}

// Four target pixels of a row, from x on, each taking the texel under its
// centre, as turnedPixel does one at a time.
void turnedFour(const Turn& t, uint8_t* row, int x, float py, const Four& tint, const BlendRule& rule,
                bool leaveClear, RowReach& reach) {
    using vectors::Floats;
    using vectors::Ints;
    using vectors::Uints;
    const Floats px = __builtin_convertvector(Ints{x, x + 1, x + 2, x + 3}, Floats) + 0.5f - t.dx;
    const Floats u = px * t.c + py * t.s + t.cx, v = -px * t.s + py * t.c + t.cy;
    const Ints inside = (u >= 0.0f) & (u < t.w) & (v >= 0.0f) & (v < t.h);
    if (!vectors::anyLane(vectors::as<Uints>(inside))) return;
    Uints texels{};
    for (int lane = 0; lane < vectors::kPixels; ++lane) {
        if (!inside[lane]) continue;
        texels[lane] = wordOf(t.bitmap->row(static_cast<int>(v[lane])) + static_cast<int>(u[lane]) * 4);
    }
    Uints drawn = vectors::as<Uints>(inside);
    if (leaveClear) drawn &= vectors::as<Uints>((texels & kAlphaBits) != 0u);
    if (!vectors::anyLane(drawn)) return;
    uint8_t* pixels = row + x * 4;
    const Uints before = vectors::loadFour(pixels);
    const Uints after = blendFour(tinted(texels, tint), before, rule);
    vectors::storeFour(pixels, (after & drawn) | (before & ~drawn));
    for (int lane = 0; lane < vectors::kPixels; ++lane) {
        if (drawn[lane]) reach.add(x + lane);
    }
}

void turnedPixel(const Turn& t, uint8_t* row, int x, float py, const Four& tint, const BlendRule& rule,
                 bool leaveClear, RowReach& reach) {
    const float px = x + 0.5f - t.dx;
    // The inverse turn takes the target point back onto the bitmap.
    const float u = px * t.c + py * t.s + t.cx, v = -px * t.s + py * t.c + t.cy;
    if (!t.inside(u, v)) return;
    const uint8_t* texel = t.bitmap->row(static_cast<int>(v)) + static_cast<int>(u) * 4;
    if (leaveClear && texel[3] == 0) return;
    blendTexel(row + x * 4, texel, tint, rule);
    reach.add(x);
}

}  // namespace
}  // namespace runtime

// Each target pixel whose centre falls inside the turned bitmap takes the
// texel under that centre, the nearest one.
void al_draw_tinted_rotated_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float cx, float cy,
                                   float dx, float dy, float angle, int) {
    using namespace runtime;
    ALLEGRO_BITMAP* target = state().drawing.target;
    if (!bitmap || !target || bitmap == target) return;
    if (leaveOut(DrawKind::RotatedBitmap, bitmap, tint)) return;
    if (drawsNothing(state().drawing.blender, tint)) return;  // a word faded out, say
    const float c = std::cos(angle), s = std::sin(angle);
    const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
    const Turn turn{bitmap, c, s, cx, cy, dx, dy, w, h};
    // The corners on the target, to bound the pixels to visit.
    const float cornersX[4] = {0.0f, w, w, 0.0f}, cornersY[4] = {0.0f, 0.0f, h, h};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const float x = cornersX[i] - cx, y = cornersY[i] - cy;
        const float tx = x * c - y * s + dx, ty = x * s + y * c + dy;
        minX = std::fmin(minX, tx);
        maxX = std::fmax(maxX, tx);
        minY = std::fmin(minY, ty);
        maxY = std::fmax(maxY, ty);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(target->width - 1, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(target->height - 1, static_cast<int>(std::ceil(maxY)));
    settleAll(bitmap);
    settle(target, x0, y0, x1 + 1, y1 + 1);
    const Blender blender = state().drawing.blender;
    const BlendRule rule(blender, tint);
    const bool leaveClear = clearTexelsLeavePixels(blender, tint);
    const Four tintFour = everyLane(tint);
    for (int y = y0; y <= y1; ++y) {
        int first, last;
        if (!rowRange(turn, y, x0, x1, first, last)) continue;
        const float py = y + 0.5f - dy;
        uint8_t* row = target->row(y);
        RowReach reach;
        int x = first;
        for (; x + vectors::kPixels - 1 <= last; x += vectors::kPixels) {
            turnedFour(turn, row, x, py, tintFour, rule, leaveClear, reach);
        }
        for (; x <= last; ++x) turnedPixel(turn, row, x, py, tintFour, rule, leaveClear, reach);
        reach.mark(target, y);
    }
}
