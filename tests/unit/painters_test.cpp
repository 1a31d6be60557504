// The frame and the body painters, checked on the pixels they leave on the
// memory canvas.

#include <cmath>
#include <memory>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "bodies/hit_word.h"
#include "bodies/player.h"
#include "drawing/sprites.h"
#include "render/body_painters.h"
#include "render/eye.h"
#include "render/frame.h"
#include "core/data_files.h"
#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;
using volley_test::pixelAt;
using volley_test::Rgba;

struct Point {
    int x;
    int y;
};

// A pixel of the bitmap whose 3 x 3 neighbourhood is fully opaque, searched
// inside [x0, x1) x [y0, y1): a point well inside a glyph, which stays inside
// it even if a drawing lands half a pixel off.
bool findSolidPixel(ALLEGRO_BITMAP* bitmap, int x0, int y0, int x1, int y1, Point& found) {
    for (int y = y0 + 1; y < y1 - 1; ++y) {
        for (int x = x0 + 1; x < x1 - 1; ++x) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy) {
                for (int dx = -1; dx <= 1 && solid; ++dx) {
                    solid = pixelAt(bitmap, x + dx, y + dy).a == 255;
                }
            }
            if (solid) {
                found = {x, y};
                return true;
            }
        }
    }
    return false;
}

// The expected result of laying colour `over` at opacity alpha/255 on `under`.
double mixed(int over, int under, int alpha) {
    return (over * alpha + under * (255 - alpha)) / 255.0;
}

void expectMix(const Rgba& p, const int over[3], const int under[3], int alpha) {
    EXPECT_NEAR(p.r, mixed(over[0], under[0], alpha), 1.0);
    EXPECT_NEAR(p.g, mixed(over[1], under[1], alpha), 1.0);
    EXPECT_NEAR(p.b, mixed(over[2], under[2], alpha), 1.0);
}

bool isOpaqueWhite(ALLEGRO_COLOR c) {
    return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f;
}

TEST(BackgroundAlphaTest, IsTheTruncatedProductCappedAt255) {
    struct Case {
        int fadeRate;
        double dt;
        int alpha;
    };
    const Case cases[] = {
        {15360, kTickSeconds, 128},
        {30720, kTickSeconds, 255},  // the product is 256
        {2559, 0.1, 255},           // 255.9
        {3000, 0.1, 255},           // 300
        {12799, 0.01, 127},         // 127.99
        {7680, kTickSeconds, 64},
        {0, kTickSeconds, 0},
        {15360, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeRate << " x " << c.dt);
        EXPECT_EQ(backgroundAlpha(c.fadeRate, c.dt), c.alpha);
    }
}

class PainterPixelsTest : public HeadlessWorld {};

TEST_F(PainterPixelsTest, BackgroundIsLaidOverTheLastFrameAtTheFadeAlpha) {
    const int bg[3] = {0, 100, 250};
    const int old[3] = {200, 40, 0};
    const int px = 700, py = 300;  // clear of the score, the bodies and the net
    struct Case {
        int fadeRate;
        int alpha;
    };
    const Case cases[] = {{0, 0}, {7680, 64}, {15360, 128}, {30720, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeRate);
        volley_test::fillBitmap(scenery->background.get(), al_map_rgb(bg[0], bg[1], bg[2]));
        volley_test::putPixel(canvas, px, py, al_map_rgb(old[0], old[1], old[2]));
        scenery->fadeRate = c.fadeRate;
        scenery->draw(*game, kTickSeconds);
        const Rgba p = pixelAt(canvas, px, py);
        if (c.alpha == 0) {
            EXPECT_TRUE(volley_test::sameRgb(p, old[0], old[1], old[2]));
        } else if (c.alpha == 255) {
            EXPECT_TRUE(volley_test::sameRgb(p, bg[0], bg[1], bg[2]));
        } else {
            expectMix(p, bg, old, c.alpha);
        }
    }
}

// Only above 15360 is the score drawn again over the background; at 15360
// itself the score shows through it, mixed.
TEST_F(PainterPixelsTest, ScoreIsDrawnAgainOverTheBackgroundOnlyAboveTheThreshold) {
    // Where "Player 1" lands: the same text drawn alone on a clear sheet.
    ALLEGRO_BITMAP* sheet = al_create_bitmap(1024, 600);
    ASSERT_NE(sheet, nullptr);
    volley_test::fillBitmap(sheet, al_map_rgba(0, 0, 0, 0));
    al_set_target_bitmap(sheet);
    al_draw_text(scenery->scoreFont.get(), al_map_rgb(255, 255, 255), 32, 32, ALLEGRO_ALIGN_LEFT,
                 "Player 1: 0");
    drawing::targetFrameCanvas();
    const int labelWidth = al_get_text_width(scenery->scoreFont.get(), "Player 1");
    Point glyph{};
    const int lineHeight = al_get_font_line_height(scenery->scoreFont.get());
    const bool found = findSolidPixel(sheet, 32, 32, 32 + labelWidth, 32 + lineHeight, glyph);
    al_destroy_bitmap(sheet);
    ASSERT_TRUE(found) << "no solid glyph pixel in \"Player 1\"";

    const int score[3] = {200, 180, 180};
    const int bg[3] = {40, 60, 80};
    for (int fadeRate : {15360, 15361}) {
        SCOPED_TRACE(fadeRate);
        volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
        volley_test::fillBitmap(scenery->background.get(), al_map_rgb(bg[0], bg[1], bg[2]));
        scenery->fadeRate = fadeRate;
        scenery->draw(*game, kTickSeconds);  // alpha 128 either way
        const Rgba p = pixelAt(canvas, glyph.x, glyph.y);
        if (fadeRate > 15360) {
            EXPECT_TRUE(volley_test::sameRgb(p, score[0], score[1], score[2]))
                << p.r << " " << p.g << " " << p.b;
        } else {
            expectMix(p, bg, score, 128);
        }
    }
}

TEST(EyeLookingAtTest, EyeFacesTheNetAndSitsBelowTheSpritesTopEdge) {
    const double beside = 24.68698059628387;  // 0.7 x 60 x cos(0.3 pi)
    const double above = 26.02128623625221;   // 60 - 0.7 x 60 x sin(0.3 pi)
    struct Case {
        double x, y;
        double eyeX;
    };
    const Case cases[] = {
        {256.0, 0.0, 256.0 + beside}, {528.0, 0.0, 528.0 + beside}, {528.0, 100.0, 528.0 + beside},
        {529.0, 0.0, 529.0 - beside}, {768.0, 40.0, 768.0 - beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        const Eye eye = eyeLookingAt(c.x, c.y, 60.0, 500.0, 300.0);
        EXPECT_NEAR(eye.x, c.eyeX, 1e-9);
        EXPECT_NEAR(eye.y, (600.0 - c.y) - above, 1e-9);
        EXPECT_DOUBLE_EQ(eye.radius, 9.0);
        EXPECT_NEAR(eye.pupilRadius, 1.35, 1e-12);
    }
}

TEST(EyeLookingAtTest, PupilLooksTowardsTheBallOnScreen) {
    const Eye at = eyeLookingAt(256.0, 0.0, 60.0, 0.0, 0.0);
    const double ex = at.x, ey = at.y;  // the eye does not move with the ball
    struct Case {
        const char* name;
        double ballX, ballY;
        double pupilX, pupilY;
    };
    const Case cases[] = {
        {"straight above", ex, (600.0 - ey) + 100.0, ex, ey - 6.3},
        {"at the eye's centre", ex, 600.0 - ey, ex + 6.3, ey},
        {"far right at eye level", 1000.0, 600.0 - ey, ex + 6.3, ey},
        {"far left at eye level", 0.0, 600.0 - ey, ex - 6.3, ey},
        {"below on screen", ex, 0.0 - 100.0, ex, ey + 6.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eye eye = eyeLookingAt(256.0, 0.0, 60.0, c.ballX, c.ballY);
        EXPECT_NEAR(eye.pupilX, c.pupilX, 1e-9);
        EXPECT_NEAR(eye.pupilY, c.pupilY, 1e-9);
    }
}

// Left player at x 256: eye centre (280.687, 573.979), white to radius 8,
// pupil 6.3 px from the centre towards the ball, radius 1.35.
TEST_F(PainterPixelsTest, EyeWhiteAndPupilAppearWhereTheBallIs) {
    struct Case {
        const char* name;
        const Player* player;
        double ballX, ballY;
        Point pupil;
        Point white;
    };
    const Player* left = &game->players[0];
    const Player* right = &game->players[1];
    const Case cases[] = {
        // pupil at (286.987, 573.979)
        {"left player, ball to the right", left, 1000.0, 26.02, {286, 573}, {275, 573}},
        // pupil at (274.387, 573.979)
        {"left player, ball to the left", left, 0.0, 26.02, {274, 573}, {286, 573}},
        // eye at (743.313, 573.979), pupil at (743.313, 567.679)
        {"right player, ball straight above", right, 743.313, 300.0, {743, 567}, {743, 578}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
        drawPlayer(*c.player, scenery->domes[c.player == left ? 0 : 1].get(), c.ballX, c.ballY);
        EXPECT_TRUE(volley_test::sameRgb(pixelAt(canvas, c.pupil.x, c.pupil.y), 0, 0, 0));
        EXPECT_TRUE(volley_test::sameRgb(pixelAt(canvas, c.white.x, c.white.y), 255, 255, 255));
    }
    // The right player's eye is on its left: the mirrored spot is plain dome.
    const Rgba mirrored = pixelAt(canvas, 792, 573);
    EXPECT_TRUE(volley_test::sameRgb(mirrored, 50, 100, 200));
}

TEST_F(PainterPixelsTest, HitWordFadesWithItsLife) {
    // The game's word size has strokes two pixels thin; a large size of the
    // same face leaves room for a pixel that is solid whichever way it rounds.
    const std::unique_ptr<ALLEGRO_FONT, void (*)(ALLEGRO_FONT*)> bigFont(
        al_load_font(kFontFile, 120, ALLEGRO_NO_PREMULTIPLIED_ALPHA), al_destroy_font);
    ASSERT_NE(bigFont, nullptr);
    RandomDraws draws;
    HitWord word(400, 300, draws);
    const drawing::BitmapPtr sprite = drawing::renderWordSprite(bigFont.get(), word.text());
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(word.angle, 0.0);
    const int w = al_get_bitmap_width(sprite.get()), h = al_get_bitmap_height(sprite.get());
    Point inSprite{};
    ASSERT_TRUE(findSolidPixel(sprite.get(), 0, 0, w, h, inSprite)) << word.text();
    // The sprite's middle goes to screen (400, 600 - 300).
    const int cx = static_cast<int>(std::floor(400 - w * 0.5 + inSprite.x));
    const int cy = static_cast<int>(std::floor(300 - h * 0.5 + inSprite.y));

    struct Case {
        const char* name;
        double lifeShare;  // of fadeTime
        int alpha;
    };
    const Case cases[] = {
        {"fresh", 1.0, 255}, {"half faded", 0.5, 127}, {"faded", 0.0, 0}, {"lingering", -0.4, 0}};
    const int black[3] = {0, 0, 0};
    const int paleYellow[3] = {255, 255, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
        word.life = c.lifeShare * word.fadeTime;
        drawHitWord(word, sprite.get());
        const Rgba p = pixelAt(canvas, cx, cy);
        EXPECT_EQ(p.r, c.alpha);  // white text at alpha/255 over black: red equals the alpha
        expectMix(p, paleYellow, black, c.alpha);
        EXPECT_TRUE(isOpaqueWhite(drawing::tint()));
    }
}

TEST_F(PainterPixelsTest, TintIsOpaqueWhiteAfterEveryFrame) {
    struct Case {
        bool withWords;
        int fadeRate;
    };
    const Case cases[] = {{false, 15360}, {false, 15361}, {true, 15360}, {true, 15361}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "words " << c.withWords << ", rate " << c.fadeRate);
        game->words.clear();
        if (c.withWords) {
            RandomDraws draws;
            game->words.push_back(HitWord(300, 400, draws));
            game->words.push_back(HitWord(700, 200, draws));
            game->words.back().life = 0.1;  // part faded: a translucent tint while it draws
        }
        scenery->fadeRate = c.fadeRate;
        scenery->draw(*game, kTickSeconds);
        EXPECT_TRUE(isOpaqueWhite(drawing::tint()));
        EXPECT_EQ(al_get_target_bitmap(), canvas);
    }
}

}  // namespace
