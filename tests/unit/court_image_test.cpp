// The generated court: opaque, and dark where the game draws its fixed
// colours, each of which must stand out at least 3 : 1 where it is drawn, or
// a player loses sight of it. And the measure of that contrast itself.

#include <cstdio>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>

#include "contrast.h"
#include "core/data_files.h"
#include "core/fade_rate.h"
#include "core/tick_rate.h"
#include "drawing/loading.h"
#include "drawing/target_scope.h"
#include "render/frame.h"

namespace {

using volley_test::Colour;
using volley_test::contrastRatio;
using volley_test::inkContrast;
using volley_test::Region;

// Published WCAG figures: a measure that gives them reads light as the
// guidelines do.
TEST(ContrastRatioTest, GivesTheGuidelinesOwnFigures) {
    struct Case {
        Colour a, b;
        double ratio;
    };
    const Case cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {0, 0, 0}, 21.0},
        {{118, 118, 118}, {255, 255, 255}, 4.54},  // #767676, the lightest grey passing 4.5
        {{119, 119, 119}, {255, 255, 255}, 4.48},  // #777777, just failing it
        {{255, 0, 0}, {255, 255, 255}, 4.0},
        {{0, 0, 255}, {0, 0, 0}, 2.44},
        {{90, 140, 30}, {90, 140, 30}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.r << "," << c.a.g << "," << c.a.b << " on "
                                          << c.b.r << "," << c.b.g << "," << c.b.b);
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.005);
    }
}

// A low percentile: a few pixels that swallow the ink do not decide the
// figure, a patch of them does.
TEST(InkContrastTest, IsTheFifthPercentileOfTheRegion) {
    const int width = 100, height = 10;
    drawing::BitmapPtr bitmap(al_create_bitmap(width, height));
    ASSERT_TRUE(bitmap);
    ALLEGRO_BITMAP* image = bitmap.get();
    drawing::ScopedDrawingTarget onImage(image);
    const Colour white{255, 255, 255};
    struct Case {
        int inkColumns;  // columns painted the ink's own colour
        double ratio;
    };
    // 10 of 100 columns in white: the fifth percentile lands among them.
    const Case cases[] = {{0, 21.0}, {4, 21.0}, {5, 1.0}, {10, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inkColumns);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        for (int x = 0; x < c.inkColumns; ++x) {
            for (int y = 0; y < height; ++y) al_put_pixel(x, y, al_map_rgb(255, 255, 255));
        }
        EXPECT_NEAR(inkContrast(image, {0, 0, width, height}, white, 255), c.ratio, 1e-9);
    }
    // Half-laid white on black is mid grey: about 5.3 : 1 against the black.
    al_clear_to_color(al_map_rgb(0, 0, 0));
    EXPECT_NEAR(inkContrast(image, {0, 0, width, height}, white, 127.5),
                contrastRatio({127.5, 127.5, 127.5}, {0, 0, 0}), 1e-9);
}

class CourtImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        court = drawing::loadImage(kBackgroundFile);
        ASSERT_TRUE(court) << "run from the directory holding " << kBackgroundFile;
        ASSERT_EQ(al_get_bitmap_width(court.get()), 1024);
        ASSERT_EQ(al_get_bitmap_height(court.get()), 600);
    }

    drawing::BitmapPtr court;
};

// The game lays the background at the fade alpha; a pixel that is itself
// translucent would let old frames linger there and show the court wrong.
TEST_F(CourtImageTest, IsOpaqueEverywhere) {
    al_lock_bitmap(court.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    int translucent = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1024; ++x) {
            unsigned char r, g, b, a;
            al_unmap_rgba(al_get_pixel(court.get(), x, y), &r, &g, &b, &a);
            if (a != 255 && ++translucent <= 3) ADD_FAILURE() << x << "," << y << " alpha " << int(a);
        }
    }
    al_unlock_bitmap(court.get());
    EXPECT_EQ(translucent, 0);
}

TEST_F(CourtImageTest, EveryColourTheGameFixesStandsOutWhereItIsDrawn) {
    // The score is drawn first and the background laid over it, so at the
    // starting fade rate it is seen mixed about half and half with the court.
    const double scoreSeen = 255 - backgroundAlpha(kStartingFadeRate, kTickSeconds);
    struct Case {
        const char* what;
        Colour ink;
        double alpha;
        Region region;
    };
    const Case cases[] = {
        {"score through the background", {200, 180, 180}, scoreSeen, {0, 32, 1024, 81}},
        {"orange dome on the left floor", {200, 100, 50}, 255, {0, 540, 512, 600}},
        {"blue dome on the right floor", {50, 100, 200}, 255, {512, 540, 1024, 600}},
        // A jump lifts the dome over the boards and the lower stands.
        {"orange dome jumping on the left", {200, 100, 50}, 255, {0, 384, 512, 540}},
        {"blue dome jumping on the right", {50, 100, 200}, 255, {512, 384, 1024, 540}},
        {"hit words over the lower half", {255, 255, 200}, 255, {0, 300, 1024, 600}},
        // The net's grid is translucent: its fainter lines are laid at 100 / 255.
        {"net's fainter lines in its place", {255, 255, 200}, 100, {496, 540, 528, 600}},
    };
    const double kLeast = 3.0;
    for (const Case& c : cases) {
        const double ratio = inkContrast(court.get(), c.region, c.ink, c.alpha);
        std::printf("  %-32s %5.2f : 1\n", c.what, ratio);
        EXPECT_GE(ratio, kLeast) << c.what;
    }
}

}  // namespace
