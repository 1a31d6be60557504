#include "assets/icon_art.h"

#include <cmath>

#include "assets/art_canvas.h"
#include "assets/ball_art.h"
#include "core/court.h"
#include "render/eye.h"

namespace {

// The icon is a square cut out of the court, in screen pixels: the left
// player where it starts, and the ball coming down just beside its eye.
const float kDomeRadius = static_cast<float>(kPlayerRadius);
const float kPlayerColumn = kLeftStartColumn;
const float kBallColumn = 310.0f, kBallRow = 494.0f;
const float kViewLeft = 192.0f, kViewTop = 456.0f, kViewSide = 152.0f;

// Drawn larger than in play, and the pupil too, so both still read at 48
// pixels, where the game's pupil would be a fraction of a pixel.
const float kBallScale = 1.5f;
const float kPupilShare = 0.45f;  // of the eye's radius

const ALLEGRO_COLOR kDome = al_map_rgb(200, 100, 50);

Shape domeShape() {
    const float baseRow = kCourtHeight;
    return [=](float x, float y) {
        const float dx = x - kPlayerColumn, dy = y - baseRow;
        const bool inside = dy <= 0 && dx * dx + dy * dy <= kDomeRadius * kDomeRadius;
        return inside ? kDome : al_map_rgba_f(0, 0, 0, 0);
    };
}

// The ball's 40-unit square, scaled about its centre onto the icon's units.
Shape placedBall() {
    const float half = kBallArtSize / 2.0f;
    const Shape ball = ballShape();
    return [=](float x, float y) {
        return ball(half + (x - kBallColumn) / kBallScale, half + (y - kBallRow) / kBallScale);
    };
}

}  // namespace

drawing::BitmapPtr drawIconArt(int size) {
    ArtCanvas art(size, size);
    if (!art.bitmap) return nullptr;
    const ArtView view{kViewLeft, kViewTop, size / kViewSide};

    layShape(domeShape(), {kPlayerColumn - kDomeRadius, kCourtHeight - kDomeRadius,
                           kPlayerColumn + kDomeRadius, kCourtHeight}, view);

    const Eye eye = eyeLookingAt(kPlayerColumn, 0.0, kDomeRadius, kBallColumn, kCourtHeight - kBallRow);
    const float ex = static_cast<float>(eye.x), ey = static_cast<float>(eye.y);
    const float white = static_cast<float>(eye.radius), pupil = kPupilShare * white;
    // The pupil towards the ball as the game turns it, kept inside the white.
    const float gaze = std::atan2(static_cast<float>(eye.pupilY) - ey, static_cast<float>(eye.pupilX) - ex);
    const float px = ex + (white - pupil) * std::cos(gaze), py = ey + (white - pupil) * std::sin(gaze);
    layShape(discShape(ex, ey, white, al_map_rgb(255, 255, 255)),
             {ex - white, ey - white, ex + white, ey + white}, view);
    layShape(discShape(px, py, pupil, al_map_rgb(0, 0, 0)),
             {px - pupil, py - pupil, px + pupil, py + pupil}, view);

    const float ballRadius = kBallScale * kBallArtSize / 2.0f;
    layShape(placedBall(), {kBallColumn - ballRadius, kBallRow - ballRadius, kBallColumn + ballRadius,
                            kBallRow + ballRadius}, view);
    return std::move(art.bitmap);
}
