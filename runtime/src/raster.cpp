/*
 * Fills polygons into the target bitmap one pixel row at a time. Rows run from the first pixel
 * centre at or below the highest vertex to the last one above the lowest. For each row it finds
 * where the line through the pixel centres crosses each edge, sorts those crossings and blends the
 * fill colour over the pixels between each pair. The rows are settled before any pixel is written,
 * and each filled run is marked drawn after it is written.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap.h"
#include "blend.h"

namespace runtime {
namespace {

// Pixel x has its centre at x + 0.5, so an edge at 2.5 gives 2 and one at 2.6 gives 3; used for
// both ends of a half-open range, a centre exactly on the start counts in and one on the end
// counts out.
int firstCentreAtOrAfter(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

// `to` is exclusive: pixels are blended a group of kPixels at a time while a whole group fits
// before it, then one by one.
void fillSpan(uint8_t* row, int from, int to, const Four& colour, const BlendRule& rule) {
    int x = from;
    for (; x + vectors::kPixels <= to; x += vectors::kPixels) {
        vectors::storeFour(row + x * 4, blendFour(colour, vectors::loadFour(row + x * 4), rule));
    }
    for (; x < to; ++x) storeWord(row + x * 4, blendFour(colour, vectors::Uints{} + wordOf(row + x * 4), rule)[0]);
}

}  // namespace

void fillPolygon(const float* points, int count, const ALLEGRO_COLOR& colour) {
    ALLEGRO_BITMAP* target = state().drawing.target;
    if (!target || count < 3) return;
    float top = points[1], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    const int firstRow = std::max(0, firstCentreAtOrAfter(top));
    // endRow is exclusive: with top 1.2 and bottom 3.5, rows 1 and 2 (centres 1.5 and 2.5) are
    // filled and row 3 (centre 3.5) is not.
    const int endRow = std::min(target->height, firstCentreAtOrAfter(bottom));
    settle(target, 0, firstRow, target->width, endRow);
    const BlendRule rule(state().drawing.blender, colour);
    const Four fill = everyLane(colour);
    std::vector<float> crossings;
    for (int y = firstRow; y < endRow; ++y) {
        const float centre = y + 0.5f;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const float x0 = points[2 * i], y0 = points[2 * i + 1];
            const float x1 = points[2 * ((i + 1) % count)], y1 = points[2 * ((i + 1) % count) + 1];
            // An edge holds the rows from its upper end up to, not including, its lower end.
            const bool down = y0 <= centre && centre < y1, up = y1 <= centre && centre < y0;
            if (!down && !up) continue;
            // A horizontal edge fails both tests above, so y1 - y0 is never zero here.
            crossings.push_back(x0 + (centre - y0) * (x1 - x0) / (y1 - y0));
        }
        // Sorted, the crossings pair up as the entering and leaving x of each run inside the
        // polygon, by the even-odd rule.
        std::sort(crossings.begin(), crossings.end());
        uint8_t* row = target->row(y);
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = std::max(0, firstCentreAtOrAfter(crossings[i]));
            const int to = std::min(target->width, firstCentreAtOrAfter(crossings[i + 1]));
            fillSpan(row, from, to, fill, rule);
            // Only the run just written is marked, one row high.
            markDrawn(target, from, y, to, y + 1);
        }
    }
}

}  // namespace runtime
