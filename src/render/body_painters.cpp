/*
 * Draws each body on the current target from world coordinates, where y counts up from the floor,
 * by flipping y against kCourtHeight; the caller supplies the sprites. Only drawHitWord changes
 * the tint, and it sets opaque white again before returning.
 */
#include "render/body_painters.h"

#include <allegro5/allegro_primitives.h>

#include "core/court.h"
#include "core/truncate.h"
#include "drawing/drawing_state.h"
#include "drawing/sprites.h"
#include "render/eye.h"

namespace {

const double kBallAngleUnit = 0.01;  // the ball's angle counts hundredths of a radian
const int kDomeWidth = 120;
const int kDomeHeight = 60;
// A player's colour is decided by the court's middle, its keys by the net's
// left edge: the two thresholds differ.
const int kLastOrangeColumn = kCourtMiddle - 1;

int hitWordAlpha(double life, double fadeTime) {
    // A life at half the fade time gives 127; a life past the fade time is held at 255 and a
    // negative one at 0.
    const int q = truncateToInt((life / fadeTime) * 255);
    if (q < 0) return 0;
    return q > 255 ? 255 : q;
}

}  // namespace

drawing::BitmapPtr paintPlayerDome(int column) {
    const float radius = static_cast<float>(kPlayerRadius);
    // Column kCourtMiddle - 1 is still orange; kCourtMiddle itself is blue.
    return column <= kLastOrangeColumn
               ? drawing::paintDomeSprite(kDomeWidth, kDomeHeight, radius, 200, 100, 50)
               : drawing::paintDomeSprite(kDomeWidth, kDomeHeight, radius, 50, 100, 200);
}

void drawNet(const Net& net, ALLEGRO_BITMAP* sprite) {
    // net.top is the net's height above the floor, so the sprite's top edge sits that far above
    // the bottom of the screen.
    drawing::drawBitmap(sprite, static_cast<float>(net.left), static_cast<float>(kCourtHeight - net.top));
}

void drawPlayer(const Player& player, ALLEGRO_BITMAP* dome, double ballX, double ballY) {
    const double x = player.x, y = player.y, radius = player.radius;
    // The dome's left edge lies one radius left of the centre, and its top one radius above the
    // flipped y.
    drawing::drawBitmap(dome, static_cast<float>(x - radius),
                        static_cast<float>((kCourtHeight - radius) - y));
    const Eye eye = eyeLookingAt(x, y, radius, ballX, ballY);
    const float ex = static_cast<float>(eye.x), ey = static_cast<float>(eye.y);
    al_draw_filled_circle(ex, ey, static_cast<float>(eye.radius - 1), al_map_rgba(255, 255, 255, 255));
    // A half-transparent one-pixel rim around the white of the eye.
    al_draw_filled_circle(ex, ey, static_cast<float>(eye.radius), al_map_rgba(255, 255, 255, 128));
    al_draw_filled_circle(static_cast<float>(eye.pupilX), static_cast<float>(eye.pupilY),
                          static_cast<float>(eye.pupilRadius), al_map_rgba(0, 0, 0, 255));
}

void drawBall(const Ball& ball, ALLEGRO_BITMAP* sprite) {
    const float w = static_cast<float>(al_get_bitmap_width(sprite));
    const float h = static_cast<float>(al_get_bitmap_height(sprite));
    // An angle of 314 turns the sprite 3.14 radians about its centre.
    drawing::drawRotatedBitmap(sprite, w * 0.5f, h * 0.5f, static_cast<float>(ball.x),
                               static_cast<float>(kCourtHeight - ball.y),
                               static_cast<float>(ball.angle * kBallAngleUnit));
}

void drawHitWord(const HitWord& word, ALLEGRO_BITMAP* sprite) {
    // Returns before the tint is touched, so the resting state holds.
    if (!sprite) return;
    const int alpha = hitWordAlpha(word.life, word.fadeTime);
    drawing::setTint(255, 255, 200, static_cast<unsigned char>(alpha));
    const float w = static_cast<float>(al_get_bitmap_width(sprite));
    const float h = static_cast<float>(al_get_bitmap_height(sprite));
    // The cast drops word.y's fraction before the flip, so a word at 10.7 is drawn as if at 10.
    drawing::drawRotatedBitmap(sprite, w * 0.5f, h * 0.5f, static_cast<float>(word.x),
                               static_cast<float>(kCourtHeight - static_cast<long long>(word.y)),
                               static_cast<float>(word.angle));
    drawing::setOpaqueWhite();
}
