/*
 * Draws a bitmap onto the current target, either shifted to a pixel offset, with or without a
 * tint, or stretched from a source region to a destination region. The shifted draw clips the
 * rectangle against both bitmaps and skips drawings that change no pixel. It then copies rows as
 * bytes when the blender and tint give back the source, hands large grey-tinted areas to
 * layUnderGreyTint, or else blends row by row in vectors of kPixels pixels, marking only the
 * columns it wrote. The scaled draw maps each covered pixel centre back to one texel and copies or
 * blends it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap.h"
#include "raster.h"
#include "blend.h"
#include "fault.h"
#include "opaque_laying.h"
#include "row_reach.h"

namespace runtime {

// A white tint multiplies every channel by 1, which is how the untinted calls draw.
const ALLEGRO_COLOR kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The first pixel whose centre lies at or right of a shape's edge at `edge`:
// pixel i's centre is i + 0.5.
int firstCoveredPixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

// ONE and ZERO under ADD for both colour and alpha, with a white tint, give the source itself, so
// rows can be copied as bytes instead of blended.
bool isPlainCopy(const Blender& b, const ALLEGRO_COLOR& tint) {
    return b.op == ALLEGRO_ADD && b.source == ALLEGRO_ONE && b.destination == ALLEGRO_ZERO &&
           b.alphaOp == ALLEGRO_ADD && b.alphaSource == ALLEGRO_ONE &&
           b.alphaDestination == ALLEGRO_ZERO && tint.r == 1.0f && tint.g == 1.0f &&
           tint.b == 1.0f && tint.a == 1.0f;
}

namespace {

// The rectangle must already be clipped to both bitmaps, and source and target must differ, since
// memcpy does not allow overlapping ranges.
void copyRows(ALLEGRO_BITMAP* source, ALLEGRO_BITMAP* target, int left, int top, int fromX,
              int fromY, int width, int height) {
    for (int row = 0; row < height; ++row) {
        std::memcpy(target->row(top + row) + left * 4, source->row(fromY + row) + fromX * 4,
                    static_cast<size_t>(width) * 4);
    }
}

void blendRows(ALLEGRO_BITMAP* source, const ALLEGRO_COLOR& tint, ALLEGRO_BITMAP* target,
               int left, int top, int fromX, int fromY, int width, int height) {
    const Blender blender = state().drawing.blender;
    const BlendRule rule(blender, tint);
    // When texels of alpha 0 leave pixels unchanged, they are skipped, and skipped pixels are
    // never reported as written.
    const bool leaveClear = clearTexelsLeavePixels(blender, tint);
    const Four tintFour = everyLane(tint);
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = source->row(fromY + row) + fromX * 4;
        uint8_t* to = target->row(top + row) + left * 4;
        RowReach reach;
        int x = 0;
        // Whole groups of kPixels go through the vector blend; a group is skipped only when every
        // alpha byte in it is 0, and the leftover pixels at the row's end go one by one.
        for (; x + vectors::kPixels <= width; x += vectors::kPixels) {
            const vectors::Uints texels = vectors::loadFour(from + x * 4);
            if (leaveClear && !vectors::anyLane(texels & kAlphaBits)) continue;
            vectors::storeFour(to + x * 4, blendFour(tinted(texels, tintFour), vectors::loadFour(to + x * 4), rule));
            // Only the first and last column of the group are added, which is enough for the reach
            // to span the whole group.
            reach.add(left + x);
            reach.add(left + x + vectors::kPixels - 1);
        }
        for (; x < width; ++x) {
            if (leaveClear && from[x * 4 + 3] == 0) continue;
            blendTexel(to + x * 4, from + x * 4, tintFour, rule);
            reach.add(left + x);
        }
        // Each row reports only the columns actually blended, so a row of clear texels changes no
        // version.
        reach.mark(target, top + row);
    }
}

const int kSettlingWorthPixels = 1 << 16;  // a mix for a new tint costs about as many blends

bool isGreyTint(const ALLEGRO_COLOR& tint) { return tint.r == tint.g && tint.g == tint.b; }

}  // namespace


void drawTranslated(ALLEGRO_BITMAP* bitmap, const ALLEGRO_COLOR& tint, float dx, float dy) {
    ALLEGRO_BITMAP* target = state().drawing.target;
    if (!bitmap || !target || bitmap == target) return;
    // For dx 2.5, ceil(2.0) puts the left edge at pixel 2; for dx 2.6, ceil(2.1) puts it at pixel
    // 3.
    int left = firstCoveredPixel(dx), top = firstCoveredPixel(dy);
    int fromX = 0, fromY = 0, width = bitmap->width, height = bitmap->height;
    // Clipping on the left shifts the source start instead: a left of -3 with width 10 gives fromX
    // 3, width 7 and left 0.
    if (left < 0) {
        fromX = -left;
        width += left;
        left = 0;
    }
    if (top < 0) {
        fromY = -top;
        height += top;
        top = 0;
    }
    if (left + width > target->width) width = target->width - left;
    if (top + height > target->height) height = target->height - top;
    // A drawing starting past the target's right or bottom edge ends up with a width or height at
    // or below 0 and returns here.
    if (width <= 0 || height <= 0 || drawsNothing(state().drawing.blender, tint)) return;
    // Only the part of the source that will be read is settled.
    settle(bitmap, fromX, fromY, fromX + width, fromY + height);
    const bool copy = isPlainCopy(state().drawing.blender, tint);
    // Only blends, not copies, of at least 65536 pixels (256 x 256, for example) under a grey tint
    // take this path, and the target is not settled here before it does.
    if (!copy && width * height >= kSettlingWorthPixels && isGreyTint(tint)) {
        layUnderGreyTint(bitmap, tint, target, left, top, fromX, fromY, width, height);
        return;
    }
    settle(target, left, top, left + width, top + height);
    if (copy) {
        copyRows(bitmap, target, left, top, fromX, fromY, width, height);
        // The copy marks its whole rectangle; the blend marks row by row, and only the columns it
        // wrote.
        markDrawn(target, left, top, left + width, top + height);
    } else {
        blendRows(bitmap, tint, target, left, top, fromX, fromY, width, height);
    }
}

}  // namespace runtime

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int) {
    // leaveOut may drop the draw before any clipping or settling; the flags argument is ignored.
    if (runtime::leaveOut(runtime::DrawKind::Bitmap, bitmap, runtime::kWhite)) return;
    runtime::drawTranslated(bitmap, runtime::kWhite, dx, dy);
}

void al_draw_tinted_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float dx, float dy, int) {
    if (runtime::leaveOut(runtime::DrawKind::Bitmap, bitmap, tint)) return;
    runtime::drawTranslated(bitmap, tint, dx, dy);
}

namespace {

// The texel under a target pixel's centre along one side of a scaled drawing:
// the centre's place in the destination span, taken to the source span.
// Allegro draws the stretched region as two triangles, and where a centre
// falls exactly on a texel's edge it may take the texel on either side.
int texelUnder(int pixel, float destinationStart, float destinationSize, float sourceStart,
               float sourceSize) {
    // Worked in double: for pixel 3 with destination 0..20 and source 0..10, (3.5 - 0) * 10 / 20
    // is 1.75, which floors to texel 1.
    const double along = (pixel + 0.5 - destinationStart) * sourceSize / destinationSize;
    return static_cast<int>(std::floor(sourceStart + along));
}

}  // namespace

// Each target pixel whose centre falls inside the destination takes the
// texel under the matching point of the source region.
void al_draw_scaled_bitmap(ALLEGRO_BITMAP* bitmap, float sx, float sy, float sw, float sh, float dx,
                           float dy, float dw, float dh, int) {
    ALLEGRO_BITMAP* target = runtime::state().drawing.target;
    if (!bitmap || !target || bitmap == target) return;
    if (runtime::leaveOut(runtime::DrawKind::Bitmap, bitmap, runtime::kWhite)) return;
    // Written as a negation so that NaN sizes also draw nothing.
    if (!(dw > 0.0f && dh > 0.0f && sw > 0.0f && sh > 0.0f)) return;
    const int x0 = std::max(0, runtime::firstCoveredPixel(dx));
    const int x1 = std::min(target->width, runtime::firstCoveredPixel(dx + dw));
    const int y0 = std::max(0, runtime::firstCoveredPixel(dy));
    const int y1 = std::min(target->height, runtime::firstCoveredPixel(dy + dh));
    const runtime::Blender blender = runtime::state().drawing.blender;
    const bool copy = runtime::isPlainCopy(blender, runtime::kWhite);
    const bool leaveClear = runtime::clearTexelsLeavePixels(blender, runtime::kWhite);
    const runtime::BlendRule rule(blender, runtime::kWhite);
    const runtime::Four white = runtime::everyLane(runtime::kWhite);
    if (x0 >= x1) return;
    // The whole source is settled, since the texels that will be read are known only after the
    // mapping.
    runtime::settleAll(bitmap);
    runtime::settle(target, x0, y0, x1, y1);
    // The source column depends only on x, so it is worked out once per column rather than once
    // per pixel.
    std::vector<int> columns(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) columns[x - x0] = texelUnder(x, dx, dw, sx, sw);
    for (int y = y0; y < y1; ++y) {
        const int v = texelUnder(y, dy, dh, sy, sh);
        // Pixels whose texel falls outside the source bitmap are left as they are.
        if (v < 0 || v >= bitmap->height) continue;
        const uint8_t* from = bitmap->row(v);
        uint8_t* to = target->row(y);
        for (int x = x0; x < x1; ++x) {
            const int u = columns[x - x0];
            if (u < 0 || u >= bitmap->width) continue;
            if (copy) {
                std::memcpy(to + x * 4, from + u * 4, 4);
            } else if (!(leaveClear && from[u * 4 + 3] == 0)) {
                runtime::blendTexel(to + x * 4, from + u * 4, white, rule);
            }
        }
    }
    // The whole covered rectangle is marked as drawn, including any pixels skipped above.
    runtime::markDrawn(target, x0, y0, x1, y1);
}
