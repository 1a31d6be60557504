#include <allegro5/allegro_primitives.h>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "core/court.h"
#include "core/truncate.h"
#include "drawing/drawing_state.h"
#include "render/eye.h"

namespace {

const double kBallAngleUnit = 0.01;  // the ball's angle counts hundredths of a radian

int hitWordAlpha(double life, double fadeTime) {
    const int q = truncateToInt((life / fadeTime) * 255);
    if (q < 0) return 0;
    return q > 255 ? 255 : q;
}

}  // namespace

void Net::draw() const {
    drawing::drawBitmap(sprite.get(), static_cast<float>(left), static_cast<float>(kCourtHeight - top));
}

void Player::draw(double ballX, double ballY) const {
    drawing::drawBitmap(sprite.get(), static_cast<float>(x - radius),
                        static_cast<float>((kCourtHeight - radius) - y));
    const Eye eye = eyeLookingAt(x, y, radius, ballX, ballY);
    const float ex = static_cast<float>(eye.x), ey = static_cast<float>(eye.y);
    al_draw_filled_circle(ex, ey, static_cast<float>(eye.radius - 1), al_map_rgba(255, 255, 255, 255));
    // A half-transparent one-pixel rim around the white of the eye.
    al_draw_filled_circle(ex, ey, static_cast<float>(eye.radius), al_map_rgba(255, 255, 255, 128));
    al_draw_filled_circle(static_cast<float>(eye.pupilX), static_cast<float>(eye.pupilY),
                          static_cast<float>(eye.pupilRadius), al_map_rgba(0, 0, 0, 255));
}

void Ball::draw() const {
    const float w = static_cast<float>(al_get_bitmap_width(sprite.get()));
    const float h = static_cast<float>(al_get_bitmap_height(sprite.get()));
    drawing::drawRotatedBitmap(sprite.get(), w * 0.5f, h * 0.5f, static_cast<float>(x),
                               static_cast<float>(kCourtHeight - y),
                               static_cast<float>(angle * kBallAngleUnit));
}

// A word whose sprite could not be made has nothing to show.
void HitWord::draw() const {
    if (!sprite) return;
    const int alpha = hitWordAlpha(life, fadeTime);
    drawing::setTint(255, 255, 200, static_cast<unsigned char>(alpha));
    const float w = static_cast<float>(al_get_bitmap_width(sprite.get()));
    const float h = static_cast<float>(al_get_bitmap_height(sprite.get()));
    drawing::drawRotatedBitmap(sprite.get(), w * 0.5f, h * 0.5f, static_cast<float>(x),
                               static_cast<float>(kCourtHeight - static_cast<long long>(y)),
                               static_cast<float>(angle));
    drawing::setOpaqueWhite();
}
