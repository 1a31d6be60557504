#include "assets/court_art.h"

#include <algorithm>
#include <cstdint>

#include <allegro5/allegro_primitives.h>

#include "assets/art_canvas.h"
#include "core/court.h"

namespace {

const float kWidth = kCourtWidth;
const ArtView kPixels{0, 0, 1};

// Screen rows, top down: sky, stands, the boards along the court, the floor.
// A jumping player's dome rises over the lower stands, the boards and the far
// floor, so all of these stay darker than the blue dome by 3 : 1; what is
// lit there is lit brighter than either dome, never halfway.
const int kStandsTop = 318;
const int kBoardsTop = 446;
const int kFloorTop = 476;
const int kFarSideline = 490;
// From the net's top row down the players stand and the net is drawn: the
// floor there lies in deep shadow, dark enough for the blue dome to stand out
// on it. The shadow deepens over the rows above.
const int kShadowTop = kCourtHeight - kNetHeight;
const int kShadowFrom = kShadowTop - 28;
const float kShadowDepth = 0.66f;  // the black laid over the floor from kShadowTop down

const float kLampRow = 172.0f;
const float kBeamsEnd = kFarSideline;
const float kMastColumns[] = {92.0f, kWidth - 92.0f};
const ALLEGRO_COLOR kLampLight = al_map_rgb(255, 244, 214);

// A small fixed generator, so every build draws the same stars and crowd.
class Scatter {
public:
    float next(float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state = 20240611u;
};

ALLEGRO_COLOR mix(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t) {
    return al_map_rgba_f(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                         a.a + (b.a - a.a) * t);
}

ALLEGRO_COLOR withAlpha(ALLEGRO_COLOR c, float alpha) { return al_map_rgba_f(c.r, c.g, c.b, alpha); }

// One colour per row, from `top` at the first row to `bottom` at the last.
void gradientRows(int first, int last, ALLEGRO_COLOR top, ALLEGRO_COLOR bottom) {
    for (int row = first; row < last; ++row) {
        const float t = last - first > 1 ? float(row - first) / float(last - first - 1) : 0.0f;
        al_draw_line(0, row + 0.5f, kWidth, row + 0.5f, mix(top, bottom, t), 1);
    }
}

void glow(float x, float y, float radiusX, float radiusY, ALLEGRO_COLOR colour) {
    layShape(glowShape(x, y, radiusX, radiusY, colour), {x - radiusX, y - radiusY, x + radiusX, y + radiusY},
             kPixels);
}

void stroke(float x1, float y1, float x2, float y2, float width, ALLEGRO_COLOR colour) {
    const float pad = width / 2;
    layShape(strokeShape(x1, y1, x2, y2, width, colour),
             {std::min(x1, x2) - pad, std::min(y1, y2) - pad, std::max(x1, x2) + pad, std::max(y1, y2) + pad},
             kPixels);
}

void drawSky(Scatter& scatter) {
    gradientRows(0, kStandsTop, al_map_rgb(4, 6, 16), al_map_rgb(24, 30, 60));
    for (int i = 0; i < 90; ++i) {
        const float x = scatter.next(0, kWidth), y = scatter.next(0, kStandsTop - 40);
        const float size = scatter.next(0.5f, 1.2f);
        layShape(discShape(x, y, size, withAlpha(al_map_rgb(225, 230, 255), scatter.next(0.25f, 0.8f))),
                 {x - size, y - size, x + size, y + size}, kPixels);
    }
}

void drawMast(float column) {
    const ALLEGRO_COLOR steel = al_map_rgb(46, 50, 70);
    al_draw_filled_rectangle(column - 4, kLampRow, column + 4, kStandsTop, steel);
    for (float y = kLampRow + 30; y < kStandsTop; y += 24) {
        al_draw_line(column - 4, y, column + 4, y + 12, al_map_rgb(30, 34, 50), 1.5f);
    }
    glow(column, kLampRow, 120, 110, withAlpha(kLampLight, 0.22f));
    al_draw_filled_rounded_rectangle(column - 48, kLampRow - 20, column + 48, kLampRow + 20, 4, 4,
                                     al_map_rgb(52, 56, 76));
    for (int row = 0; row < 2; ++row) {
        for (int lamp = 0; lamp < 4; ++lamp) {
            const float x = column - 33 + lamp * 22, y = kLampRow - 9 + row * 18;
            glow(x, y, 13, 13, withAlpha(kLampLight, 0.6f));
            layShape(discShape(x, y, 6.5f, al_map_rgb(255, 251, 236)), {x - 7, y - 7, x + 7, y + 7}, kPixels);
        }
    }
}

// Faint beams from each lamp head down across the stands to the far sideline.
void drawBeams() {
    for (float column : kMastColumns) {
        const float towards = column < kWidth / 2 ? 1.0f : -1.0f;
        for (int layer = 0; layer < 3; ++layer) {
            const float aim = column + towards * (300.0f + 40.0f * layer);
            const float spread = 90.0f + 80.0f * layer;
            const float beam[] = {column - 40, kLampRow + 12, aim - spread, kBeamsEnd,
                                  aim + spread, kBeamsEnd, column + 40, kLampRow + 12};
            al_draw_filled_polygon(beam, 4, withAlpha(kLampLight, 0.012f));
        }
    }
}

// The crowd in silhouette against the dark stands, the odd phone lit up.
void drawStands(Scatter& scatter) {
    al_draw_filled_rectangle(0, kStandsTop, kWidth, kBoardsTop, al_map_rgb(11, 13, 24));
    const int tierHeight = 32;
    for (int tier = 0; tier < 4; ++tier) {
        const float step = kStandsTop + 6 + tier * tierHeight;
        al_draw_filled_rectangle(0, step + 20, kWidth, step + tierHeight, al_map_rgb(17, 20, 34));
        for (float x = scatter.next(0, 14); x < kWidth; x += scatter.next(20, 30)) {
            if (scatter.next(0, 1) < 0.15f) continue;  // an empty seat
            const float lift = scatter.next(0, 4), shade = scatter.next(0.8f, 1.2f);
            const ALLEGRO_COLOR body = al_map_rgb_f(0.085f * shade, 0.085f * shade, 0.13f * shade);
            al_draw_filled_ellipse(x, step + 20 - lift, 10, 8, body);
            al_draw_filled_circle(x, step + 7 - lift, 6, body);
            if (scatter.next(0, 1) < 0.04f) {
                layShape(discShape(x + 7, step + 12 - lift, 1.6f, al_map_rgb(210, 225, 255)),
                         {x + 5, step + 10 - lift, x + 9, step + 14 - lift}, kPixels);
            }
        }
    }
}

// Dark boards along the court, a lit strip along their top edge.
void drawBoards() {
    al_draw_filled_rectangle(0, kBoardsTop, kWidth, kFloorTop, al_map_rgb(8, 14, 30));
    al_draw_line(0, kBoardsTop + 1.5f, kWidth, kBoardsTop + 1.5f, al_map_rgb(200, 240, 255), 3);
    for (float x = 24; x < kWidth; x += 128) {
        al_draw_filled_rounded_rectangle(x, kBoardsTop + 11, x + 80, kFloorTop - 9, 4, 4,
                                         al_map_rgb(10, 20, 40));
    }
}

// The floor seen a little from above: a court inside its free zone, the lines
// running away from us to the far sideline. The near floor falls into shadow.
void drawFloor() {
    al_draw_filled_rectangle(0, kFloorTop, kWidth, kCourtHeight, al_map_rgb(10, 16, 30));
    const float farLeft = 70, farRight = kWidth - 70, nearLeft = -40, nearRight = kWidth + 40;
    // Allegro fills polygons given anticlockwise on the screen.
    const float court[] = {farLeft, float(kFarSideline), nearLeft, float(kCourtHeight),
                           nearRight, float(kCourtHeight), farRight, float(kFarSideline)};
    al_draw_filled_polygon(court, 4, al_map_rgb(10, 28, 22));
    glow(kWidth / 2, kFarSideline + 6, 560, 36, withAlpha(kLampLight, 0.012f));

    const ALLEGRO_COLOR line = al_map_rgb(226, 230, 222);
    const float centre = kWidth / 2, attack = 148, attackNear = 182;
    // On whole rows: a half-lit edge row would be as light as the domes.
    stroke(farLeft, kFarSideline + 0.5f, farRight, kFarSideline + 0.5f, 3, line);
    stroke(farLeft, kFarSideline, nearLeft, kCourtHeight, 3, line);
    stroke(farRight, kFarSideline, nearRight, kCourtHeight, 3, line);
    stroke(centre, kFarSideline, centre, kShadowTop, 3, line);  // the net hides the rest
    stroke(centre - attack, kFarSideline, centre - attackNear, kCourtHeight, 3, line);
    stroke(centre + attack, kFarSideline, centre + attackNear, kCourtHeight, 3, line);

    for (int row = kShadowFrom; row < kCourtHeight; ++row) {
        const float t = std::min(1.0f, float(row - kShadowFrom) / float(kShadowTop - kShadowFrom));
        const float eased = t * (2 - t);  // falls fast at first, then settles
        al_draw_line(0, row + 0.5f, kWidth, row + 0.5f, al_map_rgba_f(0, 0, 0, kShadowDepth * eased), 1);
    }
}

}  // namespace

drawing::BitmapPtr drawCourtArt() {
    ArtCanvas art(kCourtWidth, kCourtHeight);
    if (!art.bitmap) return nullptr;
    Scatter scatter;
    drawSky(scatter);
    for (float column : kMastColumns) drawMast(column);
    drawStands(scatter);
    drawBoards();
    drawFloor();
    drawBeams();
    return std::move(art.bitmap);
}
