// The desktop icons the build draws: one square PNG per size, a transparent
// ground, the left player's orange dome with its eye, and the ball.

#include <string>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>

#include "drawing/loading.h"
#include "world_fixture.h"

namespace {

using volley_test::pixelAt;
using volley_test::Rgba;

bool near(const Rgba& p, int r, int g, int b, int within) {
    return std::abs(p.r - r) <= within && std::abs(p.g - g) <= within && std::abs(p.b - b) <= within;
}

struct IconCount {
    int clear = 0;
    int dome = 0;
    int eyeWhite = 0;
    int pupil = 0;
    int ballYellow = 0;
    int ballBlue = 0;
};

// Locks the icon read-only once around the whole scan and unlocks it before returning. It reads a
// size by size square, so the caller must pass the icon's real side; the test checks width and
// height first.
IconCount countIcon(ALLEGRO_BITMAP* icon, int size) {
    IconCount count;
    al_lock_bitmap(icon, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba p = pixelAt(icon, x, y);
            if (p.a == 0) ++count.clear;
            // Only pixels with alpha of at least 250 are sorted into colours, so soft, partly
            // transparent edges count in no class. Only alpha of exactly 0 counts as clear.
            if (p.a < 250) continue;
            if (near(p, 200, 100, 50, 0)) ++count.dome;
            if (near(p, 255, 255, 255, 0)) ++count.eyeWhite;
            if (near(p, 0, 0, 0, 40)) ++count.pupil;
            // The ball's panels, a little darker towards its rim.
            if (p.r > 180 && p.g > 140 && p.b < 80) ++count.ballYellow;
            if (p.b > 150 && p.b - p.r > 100 && p.b - p.g > 60) ++count.ballBlue;
        }
    }
    al_unlock_bitmap(icon);
    return count;
}

TEST(IconTest, EachSizeShowsTheDomeItsEyeAndTheBallOnAClearGround) {
    for (int size : {48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string path = std::string(VOLLEY_ICON_DIR) + "/volley-" + std::to_string(size) + ".png";
        drawing::BitmapPtr icon = drawing::loadImage(path.c_str());
        ASSERT_TRUE(icon) << "cannot read " << path;
        ASSERT_EQ(al_get_bitmap_width(icon.get()), size);
        ASSERT_EQ(al_get_bitmap_height(icon.get()), size);

        const IconCount count = countIcon(icon.get(), size);
        // A double area turns the integer counts into fractions. For size 64 the area is 4096, so
        // the dome needs more than 614.4 pixels (at least 615) and the blue panels at least 82.
        const double area = size * size;
        EXPECT_EQ(pixelAt(icon.get(), 0, 0).a, 0) << "the top left corner is not clear";
        EXPECT_GT(count.clear / area, 0.3) << "the ground is not transparent";
        EXPECT_GT(count.dome / area, 0.15) << "too little of the dome's orange";
        EXPECT_GT(count.ballYellow / area, 0.005) << "no yellow panel of the ball";
        EXPECT_GT(count.ballBlue / area, 0.02) << "no blue panels of the ball";
        // Integer division: at size 64 the eye needs at least 5 white pixels, and at size 48 at
        // least 4.
        EXPECT_GE(count.eyeWhite, size / 12) << "no white of the eye";
        EXPECT_GE(count.pupil, 1) << "no pupil";
    }
}

}  // namespace
