// The fade-rate keys' actions, the generated plain backgrounds and reloading
// the background image.

#include <allegro5/allegro.h>

#include "render/backgrounds.h"
#include "core/data_files.h"
#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;
using volley_test::pixelAt;
using volley_test::Rgba;

// Adds nothing to HeadlessWorld; the tests below work through its scenery, game and canvas
// members.
class BackgroundActionsTest : public HeadlessWorld {};

TEST_F(BackgroundActionsTest, FadeRateMovesByTruncatedStepsWithinItsLimits) {
    enum Action { Raise, Lower };
    struct Case {
        const char* name;
        int before;
        Action action;
        double dt;
        int after;
    };
    // A rate moves 900 per second of dt, so a 1/120 s tick moves 7.5 and half a second moves 450.
    // The result drops its fraction, so 15367.5 gives 15367 and 15352.5 gives 15352: lowering
    // loses 8 where raising gains 7. Results are held between 0 and 30720.
    const Case cases[] = {
        {"raise a tick: 7.5 truncates to 7", 15360, Raise, kTickSeconds, 15367},
        {"lower a tick: -7.5 truncates to -8", 15360, Lower, kTickSeconds, 15352},
        {"raise past the top is capped", 30717, Raise, kTickSeconds, 30720},
        {"raise at the top stays", 30720, Raise, kTickSeconds, 30720},
        {"lower past zero is held at 0", 5, Lower, kTickSeconds, 0},
        {"lower at zero stays", 0, Lower, kTickSeconds, 0},
        {"raise a half-second tick", 15360, Raise, 0.5, 15810},
        {"lower a half-second tick", 15360, Lower, 0.5, 14910},
        {"no time, no change", 15360, Lower, 0.0, 15360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting rate, so no case depends on what the case before it left
        // behind.
        scenery->fadeRate = c.before;
        if (c.action == Raise) {
            scenery->raiseFadeRate(c.dt);
        } else {
            scenery->lowerFadeRate(c.dt);
        }
        EXPECT_EQ(scenery->fadeRate, c.after);
    }
}

TEST(BackgroundColourForSeedTest, ChannelsAreTheLowBytesOfThreeProducts) {
    struct Case {
        int seed;
        int r, g, b;
    };
    // Blue is the seed's low byte (294204 leaves 60), and green is the low byte of the seed times
    // its square root (100 x 10 = 1000, low byte 232). The last two cases pin the result on each
    // side of where that product stops fitting an int.
    const Case cases[] = {
        {100, 218, 232, 100},
        {256, 222, 0, 0},  // green 4096 mod 256
        {294204, 125, 85, 60},
        {35304482, 182, 0, 34},  // the seed of a 1/120 s tick
        {0, 0, 0, 0},
        // 1664510 is the largest seed whose seed x sqrt(seed) still fits an int.
        {1664510, 23, 30, 254},
        {1664511, 33, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const Rgb colour = backgroundColourForSeed(c.seed);
        EXPECT_EQ(colour.r, c.r);
        EXPECT_EQ(colour.g, c.g);
        EXPECT_EQ(colour.b, c.b);
    }
}

TEST_F(BackgroundActionsTest, PaintFillsTheWholeBackgroundWithOneColour) {
    ASSERT_EQ(al_get_bitmap_width(scenery->background.get()), 1024);
    ASSERT_EQ(al_get_bitmap_height(scenery->background.get()), 600);
    // Seed 100 gives (218, 232, 100), the colour every pixel is checked against below.
    scenery->paintBackground(100);
    // Painting must hand the drawing target back to the canvas, or later drawing would land in the
    // background.
    EXPECT_EQ(al_get_target_bitmap(), canvas);

    ALLEGRO_BITMAP* bg = scenery->background.get();
    ASSERT_NE(al_lock_bitmap(bg, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr);
    int offColour = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const Rgba p = pixelAt(bg, x, y);
            // Every off pixel is counted, but only the first three are reported, so a wrong fill
            // does not flood the output.
            if (!(volley_test::sameRgb(p, 218, 232, 100) && p.a == 255) && ++offColour <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << p.r << " " << p.g << " "
                              << p.b << " " << p.a;
            }
        }
    }
    al_unlock_bitmap(bg);
    EXPECT_EQ(offColour, 0);
}

TEST_F(BackgroundActionsTest, ReloadBringsTheImageBack) {
    ALLEGRO_BITMAP* image = al_load_bitmap_flags(kBackgroundFile, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ASSERT_NE(image, nullptr);
    // Seed 256 paints (222, 0, 0) first, so the comparison passes only if the reload really
    // replaces the plain colour.
    scenery->paintBackground(256);
    scenery->reloadBackground();
    EXPECT_EQ(al_get_target_bitmap(), canvas);
    int differing = 0;
    // A grid of every 37th row and 41st column is sampled, and only colour is compared, not alpha.
    for (int y = 0; y < 600; y += 37) {
        for (int x = 0; x < 1024; x += 41) {
            const Rgba got = pixelAt(scenery->background.get(), x, y);
            const Rgba want = pixelAt(image, x, y);
            if (!volley_test::sameRgb(got, want.r, want.g, want.b)) ++differing;
        }
    }
    al_destroy_bitmap(image);
    EXPECT_EQ(differing, 0);
}

TEST_F(BackgroundActionsTest, ReloadWithoutTheFileKeepsTheCurrentBackground) {
    scenery->paintBackground(100);
    ALLEGRO_BITMAP* before = scenery->background.get();
    {
        // Inside this block the working directory is empty, so the background file cannot be
        // found; the block's end leaves that directory again.
        volley_test::ScopedTempWorkingDirectory emptyDir;
        ASSERT_TRUE(emptyDir.ok());
        scenery->reloadBackground();
    }
    // The same bitmap object must remain, still holding the seed-100 colour.
    ASSERT_EQ(scenery->background.get(), before);
    EXPECT_TRUE(volley_test::sameRgb(pixelAt(scenery->background.get(), 512, 300), 218, 232, 100));
    scenery->draw(*game, kTickSeconds);  // and a frame can still be painted from it
}

}  // namespace
