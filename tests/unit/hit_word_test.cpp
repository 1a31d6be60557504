// Hit words: what the random draws pick, how a word ages and when it expires.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <allegro5/allegro_font.h>

#include "bodies/hit_word.h"
#include "drawing/drawing_state.h"
#include "drawing/sprites.h"
#include "drawing/word_sprites.h"
#include "sim_fixture.h"

namespace {

using sim_test::kCoarseTick;

TEST(HitWordLook, ThirdDrawSetsTheSpinAboutTheCentreOfTheRange) {
    struct Case {
        int thirdDraw;
        double spin;
    };
    const Case cases[] = {
        {0, -1.5915008592025643},
        {16383, 0.0},
        {32767, 1.5915980026353425},
        {16384, 9.714343277803604e-05},  // 1 / 10294.056648017675
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thirdDraw);
        EXPECT_EQ(hitWordLook(c.thirdDraw, 0).spin, c.spin);
    }
}

TEST(HitWordLook, BitsEightToTenOfTheFourthDrawPickTheWord) {
    struct Case {
        int fourthDraw;
        const char* text;
    };
    const Case cases[] = {
        {0, "THUD!"},      {255, "THUD!"},   {256, "WHACK!"},  {511, "WHACK!"},
        {512, "SMACK!"},   {768, "BONK!"},   {1024, "*ouch*"}, {1280, "BLAM!"},
        {1536, "THUMP!"},  {1791, "THUMP!"}, {1792, "WHAM!"},  {2047, "WHAM!"},
        {2048, "THUD!"},
        {0x78FF, "THUD!"},  // every bit set except 8 to 10
        {0x7F00, "WHAM!"},  // bits 8 to 10 set, and the bits above them
        {32767, "WHAM!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourthDraw);
        EXPECT_STREQ(hitWordLook(16383, c.fourthDraw).text, c.text);
    }
}

class HitWordTest : public sim_test::CanvasTest {
protected:
    void SetUp() override {
        sim_test::CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        font = al_load_font("test_font.ttf", 30, 0);
        ASSERT_NE(font, nullptr) << "run from the directory holding test_font.ttf";
    }

    void TearDown() override {
        word.reset();
        if (font) al_destroy_font(font);
        // Back to the generator's starting point, as in a fresh run.
        std::srand(1);
        sim_test::CanvasTest::TearDown();
    }

    // A word that turns at a chosen speed, so that its ageing is exact.
    void makeWord(double spin) {
        word = std::make_unique<HitWord>(300, 45, font);
        word->spin = spin;
    }

    ALLEGRO_FONT* font = nullptr;
    std::unique_ptr<HitWord> word;
};

TEST_F(HitWordTest, NewWordTakesTheThirdAndFourthOfItsFourDraws) {
    for (unsigned seed : {7u, 12345u, 99u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        int draws[5];
        for (int& draw : draws) draw = std::rand() % 32768;

        std::srand(seed);
        word = std::make_unique<HitWord>(300, 45, font);
        const HitWordLook look = hitWordLook(draws[2], draws[3]);
        EXPECT_EQ(word->spin, look.spin);
        EXPECT_STREQ(word->text, look.text);
        // Exactly four draws were taken: the next one is the fifth.
        EXPECT_EQ(std::rand() % 32768, draws[4]);
    }
}

TEST_F(HitWordTest, NewWordStartsAtFullLifeWhereItWasStruck) {
    word = std::make_unique<HitWord>(300, 45, font);
    EXPECT_EQ(word->x, 300);
    EXPECT_EQ(word->y, 45);
    EXPECT_EQ(word->life, 0.3);
    EXPECT_EQ(word->fadeTime, 0.3);
    EXPECT_EQ(word->angle, 0.0);
    EXPECT_EQ(word->font, font);
    ASSERT_NE(word->sprite, nullptr);
    EXPECT_EQ(al_get_bitmap_width(word->sprite.get()), al_get_text_width(font, word->text));
    EXPECT_EQ(al_get_bitmap_height(word->sprite.get()), al_get_font_line_height(font) + 2);
    // The sprite is painted off-frame and the frame canvas is the target again.
    EXPECT_EQ(al_get_target_bitmap(), canvas);
}

TEST_F(HitWordTest, AgeingTurnsTheWordInPlace) {
    makeWord(-1.25);
    for (int tick = 1; tick <= 8; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_FALSE(word->update(kCoarseTick));
        EXPECT_EQ(word->life, 0.3 - tick * kCoarseTick);
        EXPECT_EQ(word->angle, -1.25 * tick * kCoarseTick);
        EXPECT_EQ(word->x, 300);
        EXPECT_EQ(word->y, 45);
    }
}

TEST_F(HitWordTest, ZeroTickChangesNothing) {
    makeWord(1.5);
    word->life = 0.125;
    word->angle = 0.75;
    EXPECT_FALSE(word->update(0.0));
    EXPECT_EQ(word->life, 0.125);
    EXPECT_EQ(word->angle, 0.75);
}

TEST_F(HitWordTest, ExpiresOnlyStrictlyBelowFiveFadeTimes) {
    makeWord(0.0);
    word->life = -1.4375;
    EXPECT_FALSE(word->update(kCoarseTick));  // lands on exactly -1.5
    EXPECT_EQ(word->life, -1.5);
    EXPECT_FALSE(word->update(0.0));
    EXPECT_TRUE(word->update(1e-9));
}

TEST_F(HitWordTest, WordAlreadyPastExpiryStaysExpiredWithAZeroTick) {
    makeWord(0.0);
    word->life = -1.6;
    EXPECT_TRUE(word->update(0.0));
}

TEST_F(HitWordTest, AtTheGameTickAWordExpiresAtItsTwoHundredSeventeenthAgeing) {
    makeWord(0.0);
    for (int ageing = 1; ageing <= 216; ++ageing) {
        ASSERT_FALSE(word->update(kTickSeconds)) << "ageing " << ageing;
    }
    EXPECT_TRUE(word->update(kTickSeconds));
    EXPECT_NEAR(word->life, -1.508, 0.0005);
}

// Two bitmaps of the same size with every pixel the same, channel by channel.
::testing::AssertionResult samePixels(ALLEGRO_BITMAP* a, ALLEGRO_BITMAP* b) {
    if (!a || !b) return ::testing::AssertionFailure() << "a sprite is missing";
    const int w = al_get_bitmap_width(a), h = al_get_bitmap_height(a);
    if (w != al_get_bitmap_width(b) || h != al_get_bitmap_height(b)) {
        return ::testing::AssertionFailure() << "sizes differ: " << w << " x " << h << " and "
                                             << al_get_bitmap_width(b) << " x " << al_get_bitmap_height(b);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const volley_test::Rgba p = volley_test::pixelAt(a, x, y), q = volley_test::pixelAt(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

int inkedPixels(ALLEGRO_BITMAP* sprite) {
    int inked = 0;
    for (int y = 0; y < al_get_bitmap_height(sprite); ++y) {
        for (int x = 0; x < al_get_bitmap_width(sprite); ++x) inked += volley_test::pixelAt(sprite, x, y).a > 0;
    }
    return inked;
}

// Hit words take copies of sprites kept from earlier words; a copy must be the
// sprite the word would have rendered itself, for every word and every tint.
TEST_F(HitWordTest, ACachedSpriteIsPixelForPixelTheRenderedOne) {
    drawing::WordSpriteCache cache;
    struct Tint {
        unsigned char r, g, b, a;
    };
    for (const Tint tint : {Tint{255, 255, 255, 255}, Tint{255, 40, 0, 128}, Tint{255, 255, 255, 255}}) {
        drawing::setTint(tint.r, tint.g, tint.b, tint.a);
        for (int index = 0; index < 8; ++index) {
            const char* text = hitWordLook(16383, index * 256).text;
            SCOPED_TRACE(text);
            SCOPED_TRACE(static_cast<int>(tint.g));
            const drawing::BitmapPtr rendered = drawing::renderWordSprite(font, text);
            const drawing::BitmapPtr first = cache.copy(font, text);
            const drawing::BitmapPtr second = cache.copy(font, text);
            ASSERT_GT(inkedPixels(rendered.get()), 20) << "the word is not in its sprite";
            EXPECT_TRUE(samePixels(first.get(), rendered.get()));
            EXPECT_TRUE(samePixels(second.get(), rendered.get()));
            EXPECT_NE(first.get(), second.get()) << "each word owns its own sprite";
            EXPECT_EQ(al_get_target_bitmap(), canvas);
        }
    }
    drawing::setOpaqueWhite();
}

TEST_F(HitWordTest, TheCacheKeepsEachFontsSpritesApart) {
    ALLEGRO_FONT* larger = al_load_font("test_font.ttf", 48, 0);
    ASSERT_NE(larger, nullptr);
    drawing::WordSpriteCache cache;
    const drawing::BitmapPtr small = cache.copy(font, "WHACK!");
    const drawing::BitmapPtr large = cache.copy(larger, "WHACK!");
    const drawing::BitmapPtr largeRendered = drawing::renderWordSprite(larger, "WHACK!");
    EXPECT_TRUE(samePixels(large.get(), largeRendered.get()));
    EXPECT_EQ(al_get_bitmap_width(small.get()), al_get_text_width(font, "WHACK!"));
    EXPECT_EQ(al_get_bitmap_width(large.get()), al_get_text_width(larger, "WHACK!"));
    al_destroy_font(larger);
}

TEST_F(HitWordTest, AWordMadeWithTheCacheIsTheWordMadeWithout) {
    drawing::WordSpriteCache cache;
    for (unsigned seed : {7u, 12345u, 99u, 7u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const HitWord rendered(300, 45, font);
        std::srand(seed);
        const HitWord copied(300, 45, font, &cache);
        EXPECT_STREQ(copied.text, rendered.text);
        EXPECT_EQ(copied.spin, rendered.spin);
        EXPECT_EQ(copied.font, font);
        EXPECT_TRUE(samePixels(copied.sprite.get(), rendered.sprite.get()));
        EXPECT_EQ(al_get_target_bitmap(), canvas);
    }
}

}  // namespace
