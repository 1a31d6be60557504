// The generated ball sprite: a clean round edge that stays smooth when the
// game turns it, and a pattern whose spin can be seen.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>

#include "core/data_files.h"
#include "core/maths.h"
#include "drawing/loading.h"
#include "world_fixture.h"

namespace {

using volley_test::pixelAt;
using volley_test::Rgba;

const int kSize = 40;
const double kCentre = 20.0, kRadius = 20.0;
const double kHalfDiagonal = std::sqrt(0.5);  // how far a pixel reaches from its centre

double fromCentre(int x, int y) { return std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre); }

// The share of pixel (x, y) that a disc of radius 20 about the centre covers,
// counted on a 16 x 16 grid of points.
double discCover(int x, int y) {
    const int grid = 16;
    int inside = 0;
    for (int i = 0; i < grid; ++i) {
        for (int j = 0; j < grid; ++j) {
            const double px = x + (j + 0.5) / grid - kCentre, py = y + (i + 0.5) / grid - kCentre;
            if (px * px + py * py <= kRadius * kRadius) ++inside;
        }
    }
    return inside / double(grid * grid);
}

class BallSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        sprite = drawing::loadImage(kBallFile);
        ASSERT_TRUE(sprite) << "run from the directory holding " << kBallFile;
        // The game's ball radius is half the sprite's width.
        ASSERT_EQ(al_get_bitmap_width(sprite.get()), kSize);
        ASSERT_EQ(al_get_bitmap_height(sprite.get()), kSize);
        al_lock_bitmap(sprite.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    }
    void TearDown() override {
        if (sprite) al_unlock_bitmap(sprite.get());
    }

    Rgba at(int x, int y) const { return pixelAt(sprite.get(), x, y); }

    drawing::BitmapPtr sprite;
};

// Opaque within the disc, clear outside it, and in between each pixel as
// opaque as the disc covers it: an anti-aliased circle, the same all round,
// with no notch and nothing sticking out.
TEST_F(BallSpriteTest, AlphaIsTheDiscsCoverOfEachPixel) {
    int edgePixels = 0, wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int alpha = at(x, y).a;
            const double d = fromCentre(x, y);
            if (d + kHalfDiagonal <= kRadius) {
                if (alpha != 255 && ++wrong <= 5) ADD_FAILURE() << x << "," << y << " inside: " << alpha;
            } else if (d - kHalfDiagonal >= kRadius) {
                if (alpha != 0 && ++wrong <= 5) ADD_FAILURE() << x << "," << y << " outside: " << alpha;
            } else {
                ++edgePixels;
                const double expected = 255 * discCover(x, y);
                if (std::abs(alpha - expected) > 20 && ++wrong <= 5) {
                    ADD_FAILURE() << x << "," << y << " on the edge: alpha " << alpha << ", cover "
                                  << expected;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(edgePixels, 100);  // the edge runs right round, some 2 pi 20 pixels long
}

// The outermost ring is one dark rim colour all round: no panel or seam
// reaches the edge.
TEST_F(BallSpriteTest, RimIsOneDarkColourAllRound) {
    const int kDarkest = 110;  // lighter than any channel of the rim, darker than the panels
    Rgba first{};
    int rimPixels = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba p = at(x, y);
            if (p.a == 0 || fromCentre(x, y) < kRadius - 0.9) continue;
            if (rimPixels++ == 0) first = p;
            ASSERT_TRUE(p.r < kDarkest && p.g < kDarkest && p.b < kDarkest)
                << x << "," << y << " (" << p.r << ", " << p.g << ", " << p.b << ") is not rim-dark";
            ASSERT_TRUE(std::abs(p.r - first.r) <= 2 && std::abs(p.g - first.g) <= 2 &&
                        std::abs(p.b - first.b) <= 2)
                << x << "," << y << " differs from the rim colour elsewhere";
        }
    }
    EXPECT_GT(rimPixels, 100);
}

// Turned by a quarter, a third or half a turn the ball must look different,
// or a fast spin would seem to stand still or run backwards.
TEST_F(BallSpriteTest, PatternLooksDifferentWhenTurned) {
    for (int degrees : {90, 120, 180, 240}) {
        SCOPED_TRACE(degrees);
        const double turn = degrees * kPi / 180;
        double difference = 0;
        int compared = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (fromCentre(x, y) > kRadius - 3) continue;
                const double dx = x + 0.5 - kCentre, dy = y + 0.5 - kCentre;
                const int tx = static_cast<int>(std::floor(kCentre + dx * std::cos(turn) - dy * std::sin(turn)));
                const int ty = static_cast<int>(std::floor(kCentre + dx * std::sin(turn) + dy * std::cos(turn)));
                const Rgba a = at(x, y), b = at(tx, ty);
                difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                ++compared;
            }
        }
        EXPECT_GT(difference / compared, 100.0);
    }
}

}  // namespace
