/*
 * Loads the scenery's fonts, ball picture and background from the data files, paints the net and
 * dome sprites, and answers the ball's radius from the picture.
 */
#include "render/scenery.h"

#include <cstdio>

#include "core/court.h"
#include "core/data_files.h"
#include "core/fade_rate.h"
#include "drawing/frame_canvas.h"
#include "drawing/loading.h"
#include "drawing/sprites.h"
#include "render/body_painters.h"

namespace {

drawing::FontPtr loadFont(int size) {
    drawing::FontPtr font = drawing::loadFont(kFontFile, size);
    // No newline and no flush here, so two missing fonts print KAKIKAKI.
    if (!font) std::fputs("KAKI", stdout);
    return font;
}

drawing::BitmapPtr loadBall() {
    drawing::BitmapPtr ball = drawing::loadImage(kBallFile);
    if (!ball) {
        std::fputs("COULDNT FIND BALL.TGA :(\n", stdout);
        std::fflush(stdout);
    }
    return ball;
}

}  // namespace

// The sprites are painted off the frame canvas, which is the target again
// afterwards.
Scenery::Scenery() : fadeRate(kStartingFadeRate) {
    drawing::requireFrameCanvas("the scenery");
    scoreFont = loadFont(kScoreFontSize);
    wordFont = loadFont(kWordFontSize);
    ballSprite = loadBall();
    background = drawing::loadImage(kBackgroundFile);
    netSprite = drawing::paintNetSprite(kNetRightColumn - kNetLeftColumn, kNetHeight);
    // Index 0 is painted for the left start column and index 1 for the right, the order draw uses
    // for the players.
    domes = {paintPlayerDome(kLeftStartColumn), paintPlayerDome(kRightStartColumn)};
}

double Scenery::ballRadius() const {
    if (!ballSprite) return 0.0;
    // The width is halved as an integer first, so a picture 41 pixels wide gives 20.0.
    return static_cast<double>(al_get_bitmap_width(ballSprite.get()) / 2);
}
