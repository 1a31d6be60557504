#include "world/game.h"

#include <cstdio>

#include "core/court.h"
#include "core/data_files.h"
#include "core/fade_rate.h"
#include "drawing/frame_canvas.h"
#include "drawing/loading.h"

namespace {

drawing::FontPtr loadFont(int size) {
    drawing::FontPtr font = drawing::loadFont(kFontFile, size);
    if (!font) std::fputs("KAKI", stdout);
    return font;
}

}  // namespace

// Built in the order the messages of missing files must come out: the fonts'
// first, then the ball's. The sprites are painted off the frame canvas, which
// is the target again afterwards.
Game::Game() : pauseTimer(-1.0), fadeRate(0), leftComputer(false), rightComputer(false), aiDelay(-1.0) {
    drawing::requireFrameCanvas("the world (Game)");
    scoreFont = loadFont(kScoreFontSize);
    wordFont = loadFont(kWordFontSize);
    ball = std::make_unique<Ball>(kLeftStartColumn, kServeHeight);
    background = drawing::loadImage(kBackgroundFile);
    net = std::make_unique<Net>(kNetLeftColumn, kNetRightColumn, 0, kNetHeight);
    players.push_back(std::make_unique<Player>(kLeftStartColumn));
    players.push_back(std::make_unique<Player>(kRightStartColumn));
    fadeRate = kStartingFadeRate;
    leftKeys = std::make_unique<ControlKeys>(kLeftPlayerKeys);
    rightKeys = std::make_unique<ControlKeys>(kRightPlayerKeys);
}
