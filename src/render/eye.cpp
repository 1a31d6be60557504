#include "render/eye.h"

#include <cmath>

#include "core/court.h"
#include "core/maths.h"

namespace {

const double kEyeAngle = 0.3 * kPi;  // up from the flat base, towards the net
const double kEyeDistanceShare = 0.7;         // of the player's radius
const double kEyeRadiusShare = 0.15;          // of the player's radius
const double kPupilDistanceShare = 0.7;       // of the eye's radius
const double kPupilRadiusShare = 0.15;        // of the eye's radius

}  // namespace

// The eye keeps the C library's trigonometry: where a pupil is drawn feeds
// nothing back into the world, and painted pixels may differ between builds
// anyway (rasterisers round their edges their own way).
Eye eyeLookingAt(double playerX, double playerY, double radius, double ballX, double ballY) {
    // Measured down from the sprite's top edge, beside the centre towards the net.
    const double across = kEyeDistanceShare * radius * std::cos(kEyeAngle);
    const double ex = playerX <= kNetRightColumn ? playerX + across : playerX - across;
    const double ey = ((kCourtHeight - radius) - playerY) + kEyeDistanceShare * radius * std::sin(kEyeAngle);
    const double e = kEyeRadiusShare * radius;
    const double gaze = std::atan2((kCourtHeight - ballY) - ey, ballX - ex);
    return {ex,
            ey,
            e,
            ex + kPupilDistanceShare * e * std::cos(gaze),
            ey + kPupilDistanceShare * e * std::sin(gaze),
            kPupilRadiusShare * e};
}
