// The word shown beside the score of a side the computer plays: where it goes,
// in what colour, and that the frame is otherwise the same pixel for pixel.

#include <algorithm>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;
using volley_test::pixelAt;
using volley_test::Rgba;

struct Box {
    int left = 1024, top = 600, right = -1, bottom = -1;  // inclusive; empty while right < left
    int pixels = 0;
    int inScoreTint = 0;  // changed pixels painted exactly in the score's colour
};

std::vector<Rgba> framePixels(ALLEGRO_BITMAP* canvas) {
    std::vector<Rgba> pixels;
    pixels.reserve(1024 * 600);
    al_lock_bitmap(canvas, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1024; ++x) pixels.push_back(pixelAt(canvas, x, y));
    }
    al_unlock_bitmap(canvas);
    return pixels;
}

bool samePixel(const Rgba& a, const Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Where two frames differ, and how many of the new frame's pixels there are the score's colour.
Box changedBox(const std::vector<Rgba>& before, const std::vector<Rgba>& after) {
    Box box;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const Rgba& now = after[y * 1024 + x];
            if (samePixel(before[y * 1024 + x], now)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.pixels;
            if (volley_test::sameRgb(now, 200, 180, 180)) ++box.inScoreTint;
        }
    }
    return box;
}

class ComputerLabelTest : public HeadlessWorld {
protected:
    // The frame of this world with the two switches set, on a black canvas.
    // An opaque background covers all earlier frames, and above the starting
    // fade rate the score goes on top of it, in its own colour.
    std::vector<Rgba> frameWith(bool leftComputer, bool rightComputer, bool leftAway = false,
                                bool rightAway = false) {
        game->leftComputer = leftComputer;
        game->rightComputer = rightComputer;
        game->leftAway = leftAway;
        game->rightAway = rightAway;
        scenery->fadeRate = 30720;
        volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
        scenery->draw(*game, kTickSeconds);
        return framePixels(canvas);
    }

    void SetUp() override {
        HeadlessWorld::SetUp();
        if (HasFatalFailure()) return;
        volley_test::fillBitmap(scenery->background.get(), al_map_rgb(20, 30, 60));
        leftPlayer().score = 7;
        rightPlayer().score = 12;
        scoreHeight = al_get_font_line_height(scenery->scoreFont.get());
        leftScoreEnd = 32 + al_get_text_width(scenery->scoreFont.get(), "Player 1: 7");
        rightScoreStart = 992 - al_get_text_width(scenery->scoreFont.get(), "Player 2: 12");
    }

    int scoreHeight = 0, leftScoreEnd = 0, rightScoreStart = 0;
};

TEST_F(ComputerLabelTest, NoComputerSideLeavesTheFrameAsItWas) {
    const std::vector<Rgba> players = frameWith(false, false);
    frameWith(true, true);
    const Box box = changedBox(players, frameWith(false, false));
    EXPECT_EQ(box.pixels, 0) << "changed from (" << box.left << ", " << box.top << ") to ("
                             << box.right << ", " << box.bottom << ")";
}

// Each label lies beside its side's score, towards the middle, within the
// score line's rows, in the score's colour; nothing else changes.
TEST_F(ComputerLabelTest, TheComputersSideIsShownBesideItsScoreAndNothingElseChanges) {
    const std::vector<Rgba> players = frameWith(false, false);

    const Box left = changedBox(players, frameWith(true, false));
    EXPECT_GT(left.pixels, 200);
    EXPECT_GT(left.inScoreTint, 100);
    EXPECT_GT(left.left, leftScoreEnd);
    EXPECT_LT(left.left, leftScoreEnd + 30);
    EXPECT_LT(left.right, 512);
    EXPECT_GE(left.top, 32);
    EXPECT_LE(left.bottom, 32 + scoreHeight);

    const Box right = changedBox(players, frameWith(false, true));
    EXPECT_GT(right.pixels, 200);
    EXPECT_GT(right.inScoreTint, 100);
    EXPECT_LT(right.right, rightScoreStart);
    EXPECT_GT(right.right, rightScoreStart - 30);
    EXPECT_GT(right.left, 512);
    EXPECT_GE(right.top, 32);
    EXPECT_LE(right.bottom, 32 + scoreHeight);

    // The same word: as wide and as tall on either side.
    EXPECT_EQ(right.right - right.left, left.right - left.left);
    EXPECT_EQ(right.bottom - right.top, left.bottom - left.top);

    const Box both = changedBox(players, frameWith(true, true));
    EXPECT_EQ(both.pixels, left.pixels + right.pixels);
    EXPECT_EQ(both.left, left.left);
    EXPECT_EQ(both.right, right.right);
}

// A side whose player has left an online match is the computer's too: the
// same label, to the pixel, whether its switch is on or not.
TEST_F(ComputerLabelTest, AnAwaySideShowsTheSameLabel) {
    const std::vector<Rgba> switchedLeft = frameWith(true, false);
    const std::vector<Rgba> switchedRight = frameWith(false, true);
    EXPECT_EQ(changedBox(switchedLeft, frameWith(false, false, true, false)).pixels, 0);
    EXPECT_EQ(changedBox(switchedLeft, frameWith(true, false, true, false)).pixels, 0);
    EXPECT_EQ(changedBox(switchedRight, frameWith(false, false, false, true)).pixels, 0);
    EXPECT_GT(changedBox(frameWith(false, false), frameWith(false, false, false, true)).pixels, 200);
}

// The word sits on the score's baseline: the bottom of its first letter, a
// round "c", meets the row the score's digit stands on (a round letter dips
// a pixel or so below the line).
TEST_F(ComputerLabelTest, TheLabelStandsOnTheScoresBaseline) {
    const std::vector<Rgba> players = frameWith(false, false);
    const std::vector<Rgba> left = frameWith(true, false);
    const int digitLeft = 32 + al_get_text_width(scenery->scoreFont.get(), "Player 1: ");
    const Box label = changedBox(players, left);
    const int letterRight = label.left + al_get_text_width(scenery->wordFont.get(), "c");
    int digitBottom = -1, letterBottom = -1;
    for (int y = 0; y < 600; ++y) {
        for (int x = digitLeft; x < leftScoreEnd; ++x) {
            if (volley_test::sameRgb(players[y * 1024 + x], 200, 180, 180)) digitBottom = y;
        }
        for (int x = label.left; x < letterRight; ++x) {
            if (!samePixel(players[y * 1024 + x], left[y * 1024 + x])) letterBottom = y;
        }
    }
    ASSERT_GE(digitBottom, 0);
    EXPECT_GE(letterBottom, digitBottom - 1);
    EXPECT_LE(letterBottom, digitBottom + 2);
}

}  // namespace
