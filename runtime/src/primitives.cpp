#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster.h"

namespace {

const float kTwoPi = 6.28318530717958647692f;
// Curves are drawn as polygons of this many sides for each square root of a
// pixel of radius, as finely as the library draws them.
const float kCurveQuality = 10.0f;

int segmentsForRadius(float radius) {
    const int segments = static_cast<int>(kCurveQuality * std::sqrt(radius));
    return segments < 4 ? 4 : segments;
}

// Appends `segments` + 1 points of the arc from angle `start` by `sweep`.
void appendArc(std::vector<float>& points, float cx, float cy, float rx, float ry, float start,
               float sweep, int segments) {
    for (int i = 0; i <= segments; ++i) {
        const float theta = start + sweep * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(cx + rx * std::cos(theta));
        points.push_back(cy + ry * std::sin(theta));
    }
}

}  // namespace

bool al_init_primitives_addon() { return true; }

void al_draw_filled_ellipse(float cx, float cy, float rx, float ry, ALLEGRO_COLOR colour) {
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    const int segments = segmentsForRadius((rx + ry) / 2.0f);
    std::vector<float> points;
    appendArc(points, cx, cy, rx, ry, 0.0f, kTwoPi, segments - 1);
    points.resize(points.size() - 2);  // the arc's last point is its first
    runtime::fillPolygon(points.data(), static_cast<int>(points.size() / 2), colour);
}

void al_draw_filled_circle(float cx, float cy, float r, ALLEGRO_COLOR colour) {
    al_draw_filled_ellipse(cx, cy, r, r, colour);
}

void al_draw_filled_rectangle(float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour) {
    const float corners[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    runtime::fillPolygon(corners, 4, colour);
}

void al_draw_filled_rounded_rectangle(float x1, float y1, float x2, float y2, float rx, float ry,
                                      ALLEGRO_COLOR colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    rx = std::fmin(rx, (x2 - x1) / 2.0f);
    ry = std::fmin(ry, (y2 - y1) / 2.0f);
    if (!(rx > 0.0f) || !(ry > 0.0f)) {
        al_draw_filled_rectangle(x1, y1, x2, y2, colour);
        return;
    }
    const int segments = std::max(1, segmentsForRadius((rx + ry) / 2.0f) / 4);
    const float quarter = kTwoPi / 4.0f;
    std::vector<float> points;
    appendArc(points, x2 - rx, y2 - ry, rx, ry, 0.0f, quarter, segments);
    appendArc(points, x1 + rx, y2 - ry, rx, ry, quarter, quarter, segments);
    appendArc(points, x1 + rx, y1 + ry, rx, ry, 2.0f * quarter, quarter, segments);
    appendArc(points, x2 - rx, y1 + ry, rx, ry, 3.0f * quarter, quarter, segments);
    runtime::fillPolygon(points.data(), static_cast<int>(points.size() / 2), colour);
}

// The points must go round anticlockwise as seen on the screen (y down); a
// polygon given the other way round is not drawn, as the library does.
void al_draw_filled_polygon(const float* vertices, int vertex_count, ALLEGRO_COLOR colour) {
    float twiceArea = 0.0f;
    for (int i = 0; i < vertex_count; ++i) {
        const int next = (i + 1) % vertex_count;
        twiceArea += vertices[2 * i] * vertices[2 * next + 1] - vertices[2 * next] * vertices[2 * i + 1];
    }
    if (twiceArea < 0.0f) runtime::fillPolygon(vertices, vertex_count, colour);
}

// A line of some thickness is the rectangle about it; a thickness of 0 or
// less asks for the thinnest line, one pixel wide.
void al_draw_line(float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour, float thickness) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return;
    const float half = (thickness > 0.0f ? thickness : 1.0f) / 2.0f;
    const float nx = -dy / length * half, ny = dx / length * half;
    const float corners[8] = {x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny};
    runtime::fillPolygon(corners, 4, colour);
}
