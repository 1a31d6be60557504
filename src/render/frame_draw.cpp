/*
 * Draws one tick's frame in order: the score, then the background at an alpha set by the fade rate
 * and dt, then the score again when the rate is high. After that come the net, both players, the
 * ball and the hit words. The computer's label goes beside the score of each side the computer
 * plays.
 */
#include <cstdio>

#include <allegro5/allegro_font.h>

#include "core/truncate.h"
#include "drawing/drawing_state.h"
#include "render/body_painters.h"
#include "render/frame.h"
#include "render/scenery.h"

namespace {

const unsigned char kScoreRed = 200, kScoreGreen = 180, kScoreBlue = 180;
const float kScoreMargin = 32.0f;
const float kRightScoreColumn = 992.0f;

// Beside the score of a side the computer plays, on the score's baseline in
// the smaller size of the same face, towards the middle of the court.
const char* const kComputerLabel = "computer";
const float kComputerLabelGap = 14.0f;

enum class Side { Left, Right };

void drawComputerLabel(const Scenery& scenery, const char* scoreLine, Side side) {
    const ALLEGRO_FONT* scoreFont = scenery.scoreFont.get();
    const ALLEGRO_FONT* labelFont = scenery.wordFont.get();
    if (!scoreFont || !labelFont) return;
    const float scoreWidth = static_cast<float>(al_get_text_width(scoreFont, scoreLine));
    // Adding the score font's ascent and taking away the label's puts both texts on one baseline.
    const float y = kScoreMargin + al_get_font_ascent(scoreFont) - al_get_font_ascent(labelFont);
    if (side == Side::Left) {
        drawing::drawText(labelFont, kScoreMargin + scoreWidth + kComputerLabelGap, y,
                          ALLEGRO_ALIGN_LEFT, kComputerLabel);
    } else {
        // The right score is right-aligned at kRightScoreColumn, so its left edge is its width
        // before that column; the label ends a gap short of that edge.
        drawing::drawText(labelFont, kRightScoreColumn - scoreWidth - kComputerLabelGap, y,
                          ALLEGRO_ALIGN_RIGHT, kComputerLabel);
    }
}

void drawScoreLines(const Game& game, const Scenery& scenery) {
    // The score tint is left set; the caller puts back opaque white.
    drawing::setTint(kScoreRed, kScoreGreen, kScoreBlue, 255);
    char line[64];
    std::snprintf(line, sizeof line, "Player 1: %d", game.players[0].score);
    drawing::drawText(scenery.scoreFont.get(), kScoreMargin, kScoreMargin, ALLEGRO_ALIGN_LEFT, line);
    // The label measures the text in line, so it must be drawn before the next snprintf overwrites
    // it.
    if (game.computerPlaysLeft()) drawComputerLabel(scenery, line, Side::Left);
    std::snprintf(line, sizeof line, "Player 2: %d", game.players[1].score);
    drawing::drawText(scenery.scoreFont.get(), kRightScoreColumn, kScoreMargin, ALLEGRO_ALIGN_RIGHT, line);
    if (game.computerPlaysRight()) drawComputerLabel(scenery, line, Side::Right);
}

}  // namespace

int backgroundAlpha(int fadeRate, double dt) {
    const double product = fadeRate * dt;
    // Capping before truncation keeps a huge product out of the int conversion; a rate of 900 at
    // dt = 1/60 gives 15.
    if (product > 255) return 255;
    const int alpha = truncateToInt(product);
    return alpha < 0 ? 0 : alpha;
}

// The frame is never cleared: the score goes first so that it shows through
// the translucent background, which fades whatever earlier frames left.
void Scenery::draw(const Game& game, double dt) {
    drawScoreLines(game, *this);
    drawing::setTint(255, 255, 255, static_cast<unsigned char>(backgroundAlpha(fadeRate, dt)));
    drawing::drawBitmap(background.get(), 0.0f, 0.0f);
    drawing::setOpaqueWhite();
    if (fadeRate > kScoreRedrawFadeRate) {
        drawScoreLines(game, *this);
        // drawScoreLines left the score's tint set.
        drawing::setOpaqueWhite();
    }
    const Ball& ball = game.ball;
    drawNet(game.net, netSprite.get());
    drawPlayer(game.players[0], domes[0].get(), ball.x, ball.y);
    drawPlayer(game.players[1], domes[1].get(), ball.x, ball.y);
    drawBall(ball, ballSprite.get());
    for (const HitWord& word : game.words) {
        // Without wordFont no sprite is looked up, and drawHitWord then draws nothing.
        drawHitWord(word, wordFont ? wordSprites.sprite(wordFont.get(), word.text()) : nullptr);
    }
}
