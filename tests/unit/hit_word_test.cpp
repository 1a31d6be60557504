// Hit words: what the random draws pick, how a word ages and when it expires,
// and the sprites a frame draws them with.

#include <vector>

#include <gtest/gtest.h>
#include <allegro5/allegro_font.h>

#include "bodies/hit_word.h"
#include "bodies/random_draws.h"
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
        EXPECT_STREQ(hitWordText(hitWordLook(16383, c.fourthDraw).wordIndex), c.text);
    }
}

// Draws from a generator taken a given number of draws on from the start.
RandomDraws drawsAfter(int draws) {
    RandomDraws random;
    for (int i = 0; i < draws; ++i) random.next();
    return random;
}

TEST(HitWordDraws, NewWordTakesTheThirdAndFourthOfItsFourDraws) {
    for (int start : {0, 7, 12345}) {
        SCOPED_TRACE(start);
        RandomDraws ahead = drawsAfter(start);
        int draws[5];
        for (int& draw : draws) draw = ahead.next() % 32768;

        RandomDraws random = drawsAfter(start);
        const HitWord word(300, 45, random);
        const HitWordLook look = hitWordLook(draws[2], draws[3]);
        EXPECT_EQ(word.spin, look.spin);
        EXPECT_EQ(word.wordIndex, look.wordIndex);
        EXPECT_STREQ(word.text(), hitWordText(look.wordIndex));
        // Exactly four draws were taken: the next one is the fifth.
        EXPECT_EQ(random.next() % 32768, draws[4]);
    }
}

TEST(HitWordAgeing, NewWordStartsAtFullLifeWhereItWasStruck) {
    RandomDraws random;
    const HitWord word(300, 45, random);
    EXPECT_EQ(word.x, 300);
    EXPECT_EQ(word.y, 45);
    EXPECT_EQ(word.life, 0.3);
    EXPECT_EQ(word.fadeTime, 0.3);
    EXPECT_EQ(word.angle, 0.0);
}

// A word that turns at a chosen speed, so that its ageing is exact.
HitWord wordSpinning(double spin) {
    RandomDraws random;
    HitWord word(300, 45, random);
    word.spin = spin;
    return word;
}

TEST(HitWordAgeing, AgeingTurnsTheWordInPlace) {
    HitWord word = wordSpinning(-1.25);
    for (int tick = 1; tick <= 8; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_FALSE(word.update(kCoarseTick));
        EXPECT_EQ(word.life, 0.3 - tick * kCoarseTick);
        EXPECT_EQ(word.angle, -1.25 * tick * kCoarseTick);
        EXPECT_EQ(word.x, 300);
        EXPECT_EQ(word.y, 45);
    }
}

TEST(HitWordAgeing, ZeroTickChangesNothing) {
    HitWord word = wordSpinning(1.5);
    word.life = 0.125;
    word.angle = 0.75;
    EXPECT_FALSE(word.update(0.0));
    EXPECT_EQ(word.life, 0.125);
    EXPECT_EQ(word.angle, 0.75);
}

TEST(HitWordAgeing, ExpiresOnlyStrictlyBelowFiveFadeTimes) {
    HitWord word = wordSpinning(0.0);
    word.life = -1.4375;
    EXPECT_FALSE(word.update(kCoarseTick));  // lands on exactly -1.5
    EXPECT_EQ(word.life, -1.5);
    EXPECT_FALSE(word.update(0.0));
    EXPECT_TRUE(word.update(1e-9));
}

TEST(HitWordAgeing, WordAlreadyPastExpiryStaysExpiredWithAZeroTick) {
    HitWord word = wordSpinning(0.0);
    word.life = -1.6;
    EXPECT_TRUE(word.update(0.0));
}

TEST(HitWordAgeing, AtTheGameTickAWordExpiresAtItsTwoHundredSeventeenthAgeing) {
    HitWord word = wordSpinning(0.0);
    for (int ageing = 1; ageing <= 216; ++ageing) {
        ASSERT_FALSE(word.update(kTickSeconds)) << "ageing " << ageing;
    }
    EXPECT_TRUE(word.update(kTickSeconds));
    EXPECT_NEAR(word.life, -1.508, 0.0005);
}

class WordSpriteTest : public sim_test::CanvasTest {
protected:
    void SetUp() override {
        sim_test::CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        font = al_load_font("test_font.ttf", 30, 0);
        ASSERT_NE(font, nullptr) << "run from the directory holding test_font.ttf";
    }

    void TearDown() override {
        if (font) al_destroy_font(font);
        sim_test::CanvasTest::TearDown();
    }

    ALLEGRO_FONT* font = nullptr;
};

TEST_F(WordSpriteTest, AWordsSpriteIsItsTextWidthByTheLineHeightPlusTwo) {
    drawing::WordSpriteCache cache;
    for (int index = 0; index < kHitWordCount; ++index) {
        const char* text = hitWordText(index);
        SCOPED_TRACE(text);
        ALLEGRO_BITMAP* sprite = cache.sprite(font, text);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(al_get_bitmap_width(sprite), al_get_text_width(font, text));
        EXPECT_EQ(al_get_bitmap_height(sprite), al_get_font_line_height(font) + 2);
        // The sprite is painted off-frame and the frame canvas is the target again.
        EXPECT_EQ(al_get_target_bitmap(), canvas);
    }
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

// A frame asks the cache for each word's sprite; the first ask renders it and
// later ones give the same one back. Whatever tint is in force at the first
// ask (a frame sets a word's own tint while drawing it), the sprite is the
// word in opaque white, pixel for pixel what renderWordSprite paints.
TEST_F(WordSpriteTest, ACachedSpriteIsTheRenderedOneWhateverTheTint) {
    drawing::setOpaqueWhite();
    std::vector<drawing::BitmapPtr> rendered;
    for (int index = 0; index < kHitWordCount; ++index) {
        rendered.push_back(drawing::renderWordSprite(font, hitWordText(index)));
        ASSERT_GT(inkedPixels(rendered.back().get()), 20) << "the word is not in its sprite";
    }
    struct Tint {
        unsigned char r, g, b, a;
    };
    for (const Tint tint : {Tint{255, 40, 0, 128}, Tint{255, 255, 255, 255}, Tint{0, 0, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(tint.g));
        drawing::WordSpriteCache cache;
        drawing::setTint(tint.r, tint.g, tint.b, tint.a);
        for (int index = 0; index < kHitWordCount; ++index) {
            const char* text = hitWordText(index);
            SCOPED_TRACE(text);
            ALLEGRO_BITMAP* first = cache.sprite(font, text);
            EXPECT_TRUE(samePixels(first, rendered[index].get()));
            EXPECT_EQ(cache.sprite(font, text), first) << "rendered once, then kept";
            EXPECT_EQ(al_get_target_bitmap(), canvas);
        }
    }
    drawing::setOpaqueWhite();
}

TEST_F(WordSpriteTest, TheCacheKeepsEachFontsSpritesApart) {
    ALLEGRO_FONT* larger = al_load_font("test_font.ttf", 48, 0);
    ASSERT_NE(larger, nullptr);
    drawing::WordSpriteCache cache;
    ALLEGRO_BITMAP* small = cache.sprite(font, "WHACK!");
    ALLEGRO_BITMAP* large = cache.sprite(larger, "WHACK!");
    const drawing::BitmapPtr largeRendered = drawing::renderWordSprite(larger, "WHACK!");
    EXPECT_TRUE(samePixels(large, largeRendered.get()));
    EXPECT_EQ(al_get_bitmap_width(small), al_get_text_width(font, "WHACK!"));
    EXPECT_EQ(al_get_bitmap_width(large), al_get_text_width(larger, "WHACK!"));
    al_destroy_font(larger);
}

}  // namespace
