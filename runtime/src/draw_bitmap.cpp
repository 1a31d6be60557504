#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap.h"
#include "raster.h"
#include "blend.h"
#include "fault.h"

namespace runtime {
namespace {

const ALLEGRO_COLOR kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The first pixel whose centre lies at or right of a shape's edge at `edge`:
// pixel i's centre is i + 0.5.
int firstCoveredPixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

bool isPlainCopy(const Blender& b, const ALLEGRO_COLOR& tint) {
    return b.op == ALLEGRO_ADD && b.source == ALLEGRO_ONE && b.destination == ALLEGRO_ZERO &&
           b.alphaOp == ALLEGRO_ADD && b.alphaSource == ALLEGRO_ONE &&
           b.alphaDestination == ALLEGRO_ZERO && tint.r == 1.0f && tint.g == 1.0f &&
           tint.b == 1.0f && tint.a == 1.0f;
}

void copyRows(ALLEGRO_BITMAP* source, ALLEGRO_BITMAP* target, int left, int top, int fromX,
              int fromY, int width, int height) {
    for (int row = 0; row < height; ++row) {
        std::memcpy(target->row(top + row) + left * 4, source->row(fromY + row) + fromX * 4,
                    static_cast<size_t>(width) * 4);
    }
}

void blendRows(ALLEGRO_BITMAP* source, const ALLEGRO_COLOR& tint, ALLEGRO_BITMAP* target,
               int left, int top, int fromX, int fromY, int width, int height) {
    const Blender blender = state().blender;
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = source->row(fromY + row) + fromX * 4;
        uint8_t* to = target->row(top + row) + left * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            blendPixel(to, multiply(colourOfPixel(from), tint), blender);
        }
    }
}

// Opaque texels under a grey tint (the court, each tick) mix the same way
// wherever they lie: what each pair of source and destination bytes gives is
// worked out once, by the same blend, and looked up.
struct OpaqueMixTable {
    uint8_t colour[256][256];  // [source byte][destination byte]
    uint8_t alpha[256];        // [destination alpha]

    void fill(const ALLEGRO_COLOR& tint, const Blender& blender) {
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) {
                uint8_t texel[4] = {uint8_t(s), uint8_t(s), uint8_t(s), 255};
                uint8_t pixel[4] = {uint8_t(d), uint8_t(d), uint8_t(d), uint8_t(d)};
                blendPixel(pixel, multiply(colourOfPixel(texel), tint), blender);
                colour[s][d] = pixel[0];
                if (s == 255) alpha[d] = pixel[3];
            }
        }
    }
};

const int kTableWorthPixels = 1 << 16;  // filling the table costs about as many blends

bool isGreyTint(const ALLEGRO_COLOR& tint) { return tint.r == tint.g && tint.g == tint.b; }

void blendRowsByTable(ALLEGRO_BITMAP* source, const ALLEGRO_COLOR& tint, ALLEGRO_BITMAP* target,
                      int left, int top, int fromX, int fromY, int width, int height) {
    static OpaqueMixTable table;
    table.fill(tint, state().blender);
    const Blender blender = state().blender;
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = source->row(fromY + row) + fromX * 4;
        uint8_t* to = target->row(top + row) + left * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            if (from[3] == 255) {
                to[0] = table.colour[from[0]][to[0]];
                to[1] = table.colour[from[1]][to[1]];
                to[2] = table.colour[from[2]][to[2]];
                to[3] = table.alpha[to[3]];
            } else {
                blendPixel(to, multiply(colourOfPixel(from), tint), blender);
            }
        }
    }
}

}  // namespace


void drawTranslated(ALLEGRO_BITMAP* bitmap, const ALLEGRO_COLOR& tint, float dx, float dy) {
    ALLEGRO_BITMAP* target = state().target;
    if (!bitmap || !target || bitmap == target) return;
    int left = firstCoveredPixel(dx), top = firstCoveredPixel(dy);
    int fromX = 0, fromY = 0, width = bitmap->width, height = bitmap->height;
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
    if (width <= 0 || height <= 0) return;
    if (isPlainCopy(state().blender, tint)) {
        copyRows(bitmap, target, left, top, fromX, fromY, width, height);
    } else if (width * height >= kTableWorthPixels && isGreyTint(tint)) {
        blendRowsByTable(bitmap, tint, target, left, top, fromX, fromY, width, height);
    } else {
        blendRows(bitmap, tint, target, left, top, fromX, fromY, width, height);
    }
}

}  // namespace runtime

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int) {
    if (runtime::leaveOut(runtime::DrawKind::Bitmap, bitmap, runtime::kWhite)) return;
    runtime::drawTranslated(bitmap, runtime::kWhite, dx, dy);
}

void al_draw_tinted_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float dx, float dy, int) {
    if (runtime::leaveOut(runtime::DrawKind::Bitmap, bitmap, tint)) return;
    runtime::drawTranslated(bitmap, tint, dx, dy);
}

// Each target pixel whose centre falls inside the turned bitmap takes the
// texel under that centre, the nearest one.
void al_draw_tinted_rotated_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float cx, float cy,
                                   float dx, float dy, float angle, int) {
    ALLEGRO_BITMAP* target = runtime::state().target;
    if (!bitmap || !target || bitmap == target) return;
    if (runtime::leaveOut(runtime::DrawKind::RotatedBitmap, bitmap, tint)) return;
    const float c = std::cos(angle), s = std::sin(angle);
    const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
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
    const runtime::Blender blender = runtime::state().blender;
    for (int y = y0; y <= y1; ++y) {
        const float py = y + 0.5f - dy;
        uint8_t* row = target->row(y);
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f - dx;
            // The inverse turn takes the target point back onto the bitmap.
            const float u = px * c + py * s + cx, v = -px * s + py * c + cy;
            if (!(u >= 0.0f && u < w && v >= 0.0f && v < h)) continue;
            const uint8_t* texel = bitmap->row(static_cast<int>(v)) + static_cast<int>(u) * 4;
            runtime::blendPixel(row + x * 4, runtime::multiply(runtime::colourOfPixel(texel), tint),
                                blender);
        }
    }
}
