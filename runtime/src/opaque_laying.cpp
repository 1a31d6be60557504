/*
 * Lays a rectangle of a picture onto the target under a tint, leaving per-pixel work to the
 * OpaqueMix for that tint and blender and using the target's SettledSpans to skip rows and spans
 * it records as unchanged. begin is given the picture version, offsets, area, tint and blender
 * before any row is looked at. Each span is then skipped, handled through one shared alpha value,
 * or mixed pixel by pixel, and the target is marked laid over only when a span changed.
 */
#include "opaque_laying.h"

#include <algorithm>
#include <memory>

#include "bitmap.h"
#include "opaque_mix.h"
#include "settled_spans.h"
#include "state.h"

namespace runtime {

void layUnderGreyTint(ALLEGRO_BITMAP* picture, const ALLEGRO_COLOR& tint, ALLEGRO_BITMAP* target, int left,
                      int top, int fromX, int fromY, int width, int height) {
    const int kSpan = SettledSpans::kSpanPixels;
    const Blender blender = state().drawing.blender;
    const OpaqueMix& mix = opaqueMixFor(tint, blender);
    // Made on first use, over the target's own pixel buffer and size.
    if (!target->settled) {
        target->settled = std::make_unique<SettledSpans>(target->pixels.data(), target->width, target->height);
    }
    SettledSpans& spans = *target->settled;
    // Spans covering columns left to right - 1: for a span width of 16, left 10 and width 30 give
    // spans 0 to 2.
    const int right = left + width, firstSpan = left / kSpan, lastSpan = (right - 1) / kSpan;
    spans.begin({picture->version, left - fromX, top - fromY, left, right, tint.r, tint.g, tint.b, blender},
                tint.a);
    bool changed = false;
    for (int row = 0; row < height; ++row) {
        const int y = top + row;
        // A row recorded as unchanged is skipped whole.
        if (spans.rowUnchanged(y)) continue;
        bool rowUnchanged = true;
        // The texel for pixel x at texelRow + (x - left) * 4.
        const uint8_t* texelRow = picture->row(fromY + row) + fromX * 4;
        uint8_t* pixelRow = target->row(y);
        SettledSpans::Span* span = spans.row(y) + firstSpan;
        for (int k = firstSpan; k <= lastSpan; ++k, ++span) {
            if (spans.unchanged(*span)) continue;
            // Clipped to the drawn columns, so the first and last spans may be partial.
            const int from = std::max(left, k * kSpan), to = std::min(right, (k + 1) * kSpan);
            uint8_t* pixels = pixelRow + from * 4;
            if (spans.colourKept(*span) && span->sharedAlpha >= 0) {
                // Over opaque texels whose colour stays, alpha bytes all of
                // one value all become one new value.
                const uint8_t after = mix.alphaOver(span->sharedAlpha);
                // The same alpha needs no write and is only recorded; a different one is handed to
                // owe and counts as a change.
                if (after == span->sharedAlpha) {
                    spans.record(*span, MixOutcome{false, false, after});
                } else {
                    spans.owe(*span, after);
                    changed = true;
                    rowUnchanged = false;
                }
                continue;
            }
            // pay comes before the mix reads or writes this span's pixels.
            spans.pay(*span, y, k);
            const uint8_t* texels = texelRow + (from - left) * 4;
            // Where the colour is kept, only alpha is mixed.
            const MixOutcome outcome = spans.colourKept(*span) ? mix.mixAlpha(texels, pixels, to - from)
                                                               : mix.mix(texels, pixels, to - from);
            spans.record(*span, outcome);
            changed = changed || outcome.changed;
            rowUnchanged = rowUnchanged && !outcome.changed;
        }
        // Recorded only when no span of the row changed or owed a new alpha.
        if (rowUnchanged) spans.recordRowUnchanged(y);
    }
    if (changed) markLaidOver(target);
}

}  // namespace runtime
