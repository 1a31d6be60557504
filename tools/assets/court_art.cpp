#include "assets/court_art.h"

#include <cmath>

#include <allegro5/allegro_primitives.h>

#include "assets/art_canvas.h"
#include "core/court.h"

namespace {

const int kWallTop = 330;
const int kFloorTop = 548;

ALLEGRO_COLOR mix(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t) {
    return al_map_rgba_f(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

void drawSky() {
    const ALLEGRO_COLOR high = al_map_rgb(28, 44, 96), low = al_map_rgb(236, 150, 110);
    for (int row = 0; row < kWallTop; ++row) {
        al_draw_line(0, row + 0.5f, kCourtWidth, row + 0.5f, mix(high, low, row / float(kWallTop)), 1);
    }
    const ALLEGRO_COLOR cloud = al_map_rgba(255, 220, 200, 70);
    const float clouds[][3] = {{180, 170, 60}, {250, 180, 45}, {700, 120, 70}, {790, 135, 50},
                               {420, 250, 40}, {930, 240, 35}};
    for (const auto& c : clouds) al_draw_filled_ellipse(c[0], c[1], c[2] * 1.8f, c[2] * 0.35f, cloud);
    al_draw_filled_circle(610, 300, 46, al_map_rgba(255, 236, 170, 200));  // a low sun
}

void drawWall() {
    al_draw_filled_rectangle(0, kWallTop, kCourtWidth, kFloorTop, al_map_rgb(118, 72, 58));
    al_draw_filled_rectangle(0, kWallTop, kCourtWidth, kWallTop + 14, al_map_rgb(150, 140, 130));
    const ALLEGRO_COLOR mortar = al_map_rgb(92, 56, 46);
    const int brickHeight = 22, brickWidth = 64;
    for (int row = kWallTop + 14, course = 0; row < kFloorTop; row += brickHeight, ++course) {
        al_draw_line(0, row + 0.5f, kCourtWidth, row + 0.5f, mortar, 2);
        const int offset = course % 2 == 0 ? 0 : brickWidth / 2;
        for (int col = offset; col < kCourtWidth; col += brickWidth) {
            const float bottom = std::fmin(row + brickHeight, kFloorTop);
            al_draw_line(col + 0.5f, row, col + 0.5f, bottom, mortar, 2);
        }
    }
    al_draw_filled_rectangle(0, kFloorTop - 40, kCourtWidth, kFloorTop, al_map_rgba(0, 0, 0, 50));
}

void drawFloor() {
    al_draw_filled_rectangle(0, kFloorTop, kCourtWidth, kCourtHeight, al_map_rgb(190, 128, 70));
    const ALLEGRO_COLOR seam = al_map_rgb(160, 100, 52);
    for (int row = kFloorTop + 12; row < kCourtHeight; row += 13) {
        al_draw_line(0, row + 0.5f, kCourtWidth, row + 0.5f, seam, 1);
    }
    al_draw_line(0, kFloorTop + 0.5f, kCourtWidth, kFloorTop + 0.5f, al_map_rgb(230, 200, 160), 2);
}

}  // namespace

drawing::BitmapPtr drawCourtArt() {
    ArtCanvas art(kCourtWidth, kCourtHeight);
    if (!art.bitmap) return nullptr;
    drawSky();
    drawWall();
    drawFloor();
    return std::move(art.bitmap);
}
