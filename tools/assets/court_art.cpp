#include "assets/court_art.h"

#include <cmath>
#include <optional>

#include <allegro5/allegro_primitives.h>

#include "core/court.h"
#include "core/maths.h"
#include "drawing/target_scope.h"

namespace {

const int kBallSize = 40;
const float kBallCentre = 20.0f;
const float kBallRadius = 19.5f;
const float kPiF = static_cast<float>(kPi);

const int kWallTop = 330;
const int kFloorTop = 548;

// A memory bitmap, clear, that shapes are drawn on the way the game blends
// (non-premultiplied) while the scope lasts.
class ArtCanvas {
public:
    ArtCanvas(int width, int height) : bitmap(newMemoryBitmap(width, height)) {
        if (!bitmap) return;
        onArt.emplace(bitmap.get());
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    }

    drawing::BitmapPtr bitmap;

private:
    static drawing::BitmapPtr newMemoryBitmap(int width, int height) {
        const int previousFlags = al_get_new_bitmap_flags();
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        drawing::BitmapPtr made(al_create_bitmap(width, height));
        al_set_new_bitmap_flags(previousFlags);
        return made;
    }

    std::optional<drawing::ScopedDrawingTarget> onArt;
};

ALLEGRO_COLOR mix(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t) {
    return al_map_rgba_f(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

void drawBallPanels() {
    const ALLEGRO_COLOR panels[] = {al_map_rgb(40, 90, 200), al_map_rgb(250, 200, 40),
                                    al_map_rgb(40, 90, 200)};
    const ALLEGRO_COLOR seam = al_map_rgb(70, 70, 85);
    for (int i = 0; i < 3; ++i) {
        const float heading = -kPiF / 2 + i * 2 * kPiF / 3;
        const float cx = kBallCentre + 27.0f * std::cos(heading);
        const float cy = kBallCentre + 27.0f * std::sin(heading);
        al_draw_circle(cx, cy, 22.0f, panels[i], 7.0f);
        al_draw_circle(cx, cy, 18.5f, seam, 1.0f);
        al_draw_circle(cx, cy, 25.5f, seam, 1.0f);
    }
}

// Clears everything outside the ball's disc, leaving a soft one-pixel edge.
void cutOutBall() {
    for (int row = 0; row < kBallSize; ++row) {
        for (int col = 0; col < kBallSize; ++col) {
            const float dx = col + 0.5f - kBallCentre, dy = row + 0.5f - kBallCentre;
            const float outside = std::sqrt(dx * dx + dy * dy) - (kBallRadius - 0.5f);
            if (outside <= 0.0f) continue;
            ALLEGRO_COLOR pixel = al_get_pixel(al_get_target_bitmap(), col, row);
            const float keep = outside >= 1.0f ? 0.0f : 1.0f - outside;
            al_put_pixel(col, row, al_map_rgba_f(pixel.r, pixel.g, pixel.b, pixel.a * keep));
        }
    }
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

drawing::BitmapPtr drawBallArt() {
    ArtCanvas art(kBallSize, kBallSize);
    if (!art.bitmap) return nullptr;
    al_draw_filled_circle(kBallCentre, kBallCentre, kBallRadius, al_map_rgb(245, 244, 235));
    drawBallPanels();
    cutOutBall();
    al_draw_circle(kBallCentre, kBallCentre, kBallRadius - 1.0f, al_map_rgb(60, 60, 75), 1.5f);
    return std::move(art.bitmap);
}

drawing::BitmapPtr drawCourtArt() {
    ArtCanvas art(kCourtWidth, kCourtHeight);
    if (!art.bitmap) return nullptr;
    drawSky();
    drawWall();
    drawFloor();
    return std::move(art.bitmap);
}
