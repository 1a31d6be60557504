// Building the world and its scenery from the data files, and tearing them
// down again.

#include <cmath>
#include <memory>

#include <allegro5/allegro.h>
#include <allegro5/keycodes.h>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "drawing/sprites.h"
#include "drawing/word_sprites.h"
#include "render/body_painters.h"
#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;
using volley_test::pixelAt;
using volley_test::Rgba;

bool sameKeys(const ControlKeys& k, int left, int right, int jump) {
    return k.left == left && k.right == right && k.jump == jump;
}

class WorldConstructionTest : public HeadlessWorld {};

TEST_F(WorldConstructionTest, StartsWithTheServeAndBothPlayersAtRest) {
    const Ball& ball = game->ball;
    EXPECT_EQ(ball.x, 256.0);
    EXPECT_EQ(ball.y, 300.0);
    EXPECT_EQ(ball.vx, 0.0);
    EXPECT_EQ(ball.vy, 0.0);
    EXPECT_EQ(ball.nextX, 0.0);
    EXPECT_EQ(ball.nextY, 0.0);
    EXPECT_EQ(ball.angle, 0.0);
    EXPECT_EQ(ball.nextSpin, 0.0);
    EXPECT_FALSE(ball.hitLock);
    EXPECT_EQ(ball.hitLockAge, 0.0);
    EXPECT_EQ(al_get_bitmap_width(scenery->ballSprite.get()), 40);
    EXPECT_EQ(ball.radius, 20.0);

    ASSERT_EQ(game->players.size(), 2u);
    const Player& left = game->players[0];
    const Player& right = game->players[1];
    EXPECT_EQ(left.x, 256.0);
    EXPECT_EQ(left.nextX, 256.0);
    EXPECT_EQ(right.x, 768.0);
    EXPECT_EQ(right.nextX, 768.0);
    for (const Player* p : {&left, &right}) {
        EXPECT_EQ(p->y, 0.0);
        EXPECT_EQ(p->vx, 0.0);
        EXPECT_EQ(p->vy, 0.0);
        EXPECT_EQ(p->score, 0);
        EXPECT_EQ(p->radius, 60.0);
    }
    for (const drawing::BitmapPtr& dome : scenery->domes) {
        EXPECT_EQ(al_get_bitmap_width(dome.get()), 120);
        EXPECT_EQ(al_get_bitmap_height(dome.get()), 60);
    }
    EXPECT_TRUE(sameKeys(left.keys, 1, 4, 23));
    EXPECT_TRUE(sameKeys(right.keys, 82, 83, 84));

    const Net& net = game->net;
    EXPECT_EQ(net.left, 496.0);
    EXPECT_EQ(net.right, 528.0);
    EXPECT_EQ(net.bottom, 0.0);
    EXPECT_EQ(net.top, 60.0);
    EXPECT_EQ(al_get_bitmap_width(scenery->netSprite.get()), 32);
    EXPECT_EQ(al_get_bitmap_height(scenery->netSprite.get()), 60);

    EXPECT_EQ(scenery->fadeRate, 15360);
    EXPECT_EQ(game->pauseTimer, -1.0);
    EXPECT_EQ(game->aiDelay, -1.0);
    EXPECT_FALSE(game->leftComputer);
    EXPECT_FALSE(game->rightComputer);
    EXPECT_TRUE(game->words.empty());
    EXPECT_TRUE(sameKeys(game->leftKeys, 1, 4, 23));
    EXPECT_TRUE(sameKeys(game->rightKeys, 82, 83, 84));
}

// The colour turns at the court's middle, the keys at the net's left edge.
TEST_F(WorldConstructionTest, PlayerColumnPicksColourAndKeysByDifferentThresholds) {
    struct Case {
        int x;
        bool leftKeys;
        int r, g, b;
    };
    const Case cases[] = {
        {256, true, 200, 100, 50},  {495, true, 200, 100, 50},  {496, false, 200, 100, 50},
        {500, false, 200, 100, 50}, {511, false, 200, 100, 50}, {512, false, 50, 100, 200},
        {768, false, 50, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Player player(c.x);
        const drawing::BitmapPtr dome = paintPlayerDome(c.x);
        ASSERT_NE(dome, nullptr);
        if (c.leftKeys) {
            EXPECT_TRUE(sameKeys(player.keys, ALLEGRO_KEY_A, ALLEGRO_KEY_D, ALLEGRO_KEY_W));
        } else {
            EXPECT_TRUE(sameKeys(player.keys, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP));
        }
        // Well inside the opaque disc of radius 57 about (60, 60).
        const Rgba inside = pixelAt(dome.get(), 60, 20);
        EXPECT_TRUE(volley_test::sameRgb(inside, c.r, c.g, c.b))
            << inside.r << " " << inside.g << " " << inside.b;
        EXPECT_EQ(inside.a, 255);
    }
}

TEST_F(WorldConstructionTest, DomeIsOpaqueInsideTranslucentAtTheRimAndClearOutside) {
    ALLEGRO_BITMAP* dome = scenery->domes[0].get();
    // Along the bottom row the rings' pixels sit at distances 59.5 .. 56.5
    // from the centre (60, 60): the outermost rings are part-transparent.
    const Rgba outermost = pixelAt(dome, 0, 59);
    const Rgba inner = pixelAt(dome, 4, 59);
    EXPECT_GT(outermost.a, 0);
    EXPECT_LT(outermost.a, 255);
    EXPECT_EQ(inner.a, 255);
    EXPECT_EQ(pixelAt(dome, 0, 0).a, 0);    // a corner, outside every disc
    EXPECT_EQ(pixelAt(dome, 119, 0).a, 0);
}

// Vertical lines of alternating alpha, then horizontal ones over them, on a
// clear sheet: the alpha of pixel (i, j) is a + b - a b / 255 with a from the
// column's parity and b from the row's, so it depends on both parities.
TEST_F(WorldConstructionTest, NetSpriteIsAGridOfAlternatingAlphaCoveringEveryPixel) {
    ALLEGRO_BITMAP* sprite = scenery->netSprite.get();
    ASSERT_EQ(al_get_bitmap_width(sprite), 32);
    ASSERT_EQ(al_get_bitmap_height(sprite), 60);
    auto lineAlpha = [](int index) { return index % 2 == 0 ? 100.0 : 200.0; };
    auto gridAlpha = [&](int i, int j) {
        const double a = lineAlpha(i), b = lineAlpha(j);
        return a + b - a * b / 255.0;  // 160.8, 221.6 or 243.1
    };
    int wrong = 0;
    for (int j = 0; j < 60; ++j) {
        for (int i = 0; i < 32; ++i) {
            const Rgba p = pixelAt(sprite, i, j);
            const bool ok = volley_test::sameRgb(p, 255, 255, 200) &&
                            std::fabs(p.a - gridAlpha(i, j)) <= 1.0;
            if (!ok && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << i << "," << j << ": " << p.r << " " << p.g << " "
                              << p.b << " alpha " << p.a << ", expected about " << gridAlpha(i, j);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The pattern itself: changing either parity changes the alpha.
    EXPECT_LT(pixelAt(sprite, 0, 0).a + 30, pixelAt(sprite, 1, 0).a);
    EXPECT_LT(pixelAt(sprite, 0, 0).a + 30, pixelAt(sprite, 0, 1).a);
    EXPECT_LT(pixelAt(sprite, 1, 0).a + 10, pixelAt(sprite, 1, 1).a);
    EXPECT_LT(pixelAt(sprite, 0, 1).a + 10, pixelAt(sprite, 1, 1).a);
    EXPECT_EQ(pixelAt(sprite, 30, 58).a, pixelAt(sprite, 0, 0).a);
    EXPECT_EQ(pixelAt(sprite, 31, 59).a, pixelAt(sprite, 1, 1).a);
}

// The world's ball takes half the picture's width, in whole pixels.
TEST_F(WorldConstructionTest, BallRadiusIsHalfTheImageWidthRoundedDown) {
    struct Case {
        int width;
        double radius;
    };
    const Case cases[] = {{40, 20.0}, {41, 20.0}, {43, 21.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        scenery->ballSprite.reset(al_create_bitmap(c.width, 40));
        ASSERT_NE(scenery->ballSprite, nullptr);
        EXPECT_EQ(scenery->ballRadius(), c.radius);
        const Game world(scenery->ballRadius());
        EXPECT_EQ(world.ball.radius, c.radius);
        EXPECT_EQ(world.ball.x, 256.0);
        EXPECT_EQ(world.ball.y, 300.0);
    }
    scenery->ballSprite.reset();
    EXPECT_EQ(scenery->ballRadius(), 0.0);
}

struct Blender {
    int op, src, dst, alphaOp, alphaSrc, alphaDst;
    bool operator==(const Blender& o) const {
        return op == o.op && src == o.src && dst == o.dst && alphaOp == o.alphaOp &&
               alphaSrc == o.alphaSrc && alphaDst == o.alphaDst;
    }
};

Blender currentBlender() {
    Blender b{};
    al_get_separate_blender(&b.op, &b.src, &b.dst, &b.alphaOp, &b.alphaSrc, &b.alphaDst);
    return b;
}

// Each sprite is painted on its own bitmap with a blender of its own; afterwards
// the target and the blender must be those it found, or the next frame would be
// painted into the sprite, or blended wrongly. Between frames that target is the
// frame canvas; any other one must come back just as well.
TEST_F(WorldConstructionTest, EverySpriteBuilderPutsBackTheTargetAndTheBlender) {
    ALLEGRO_BITMAP* elsewhere = al_create_bitmap(8, 8);
    ASSERT_NE(elsewhere, nullptr);
    for (ALLEGRO_BITMAP* target : {canvas, elsewhere}) {
        SCOPED_TRACE(target == canvas ? "on the frame canvas" : "on another bitmap");
        const auto expectPutBack = [target](const char* builder) {
            EXPECT_EQ(al_get_target_bitmap(), target) << "after " << builder;
            EXPECT_TRUE(currentBlender() == (Blender{ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO,
                                                     ALLEGRO_DEST_MINUS_SRC, ALLEGRO_ZERO,
                                                     ALLEGRO_ONE}))
                << "after " << builder;
        };
        al_set_target_bitmap(target);
        al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO, ALLEGRO_DEST_MINUS_SRC,
                                ALLEGRO_ZERO, ALLEGRO_ONE);
        { const drawing::BitmapPtr dome = paintPlayerDome(300); }
        expectPutBack("a player's dome");
        { const drawing::BitmapPtr net = drawing::paintNetSprite(32, 60); }
        expectPutBack("a net");
        { const drawing::BitmapPtr word = drawing::renderWordSprite(scenery->wordFont.get(), "BONK!"); }
        expectPutBack("a hit word");
        {
            drawing::WordSpriteCache cache;
            cache.sprite(scenery->wordFont.get(), "WHAM!");
        }
        expectPutBack("a hit word from a cache");
        game.reset();
        scenery.emplace();
        expectPutBack("a whole scenery");
    }
    al_set_target_bitmap(canvas);
    drawing::setOpaqueWhite();
    al_destroy_bitmap(elsewhere);
}

// The scenery paints its sprites off the frame canvas and puts it back as the
// target: building it before there is a canvas stops the program with a
// message that says so.
TEST(WorldWithoutCanvasDeathTest, BuildingTheSceneryBeforeTheFrameCanvasStopsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(drawing::frameCanvas(), nullptr);
    EXPECT_DEATH({ Scenery scenery; }, "needs the frame canvas");
}

// The world is numbers only: it needs no canvas, no picture and no font.
TEST(WorldWithoutCanvas, AWorldIsBuiltAndPlayedWithNoCanvas) {
    ASSERT_EQ(drawing::frameCanvas(), nullptr);
    Game world(20.0);
    world.step(KeyList{}, kTickSeconds);
    EXPECT_EQ(world.ball.vy, -1800.0 * kTickSeconds);
}

// Teardown after frames that drew live words, each from the scenery's sprite
// cache. The project's test command runs this binary under AddressSanitizer
// with leak detection on, so a leak or a double free here fails the run.
TEST_F(WorldConstructionTest, TeardownAfterDrawingLiveHitWordsRunsClean) {
    // A ball resting just above the left player's dome is hit at the first step.
    game->ball.x = 256.0;
    game->ball.y = 70.0;
    game->step(KeyList{}, kTickSeconds);
    ASSERT_EQ(game->words.size(), 1u);

    RandomDraws draws;
    game->words.push_back(HitWord(600, 300, draws));
    game->words.push_back(HitWord(700, 200, draws));
    ASSERT_EQ(game->words.size(), 3u);
    scenery->draw(*game, kTickSeconds);
    scenery->draw(*game, kTickSeconds);
    game.reset();
    scenery.reset();
    EXPECT_EQ(al_get_target_bitmap(), canvas);
}

}  // namespace
