#include "world/game.h"

#include <cstdio>

#include "world/court.h"
#include "world/data_files.h"

namespace {

const int kStartingFadeRate = 15360;

// Fonts and images are read with plain (non-premultiplied) alpha, the way the
// game's blender mixes them.
ALLEGRO_FONT* loadFont(int size) {
    ALLEGRO_FONT* font = al_load_font(kFontFile, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    if (!font) std::fputs("KAKI", stdout);
    return font;
}

}  // namespace

Game::Game()
    : pauseTimer(-1.0),
      scoreFont(nullptr),
      wordFont(nullptr),
      background(nullptr),
      fadeRate(0),
      leftComputer(false),
      rightComputer(false),
      aiDelay(-1.0) {
    scoreFont = loadFont(kScoreFontSize);
    wordFont = loadFont(kWordFontSize);
    ball = std::make_unique<Ball>(kLeftStartColumn, kServeHeight);
    background = al_load_bitmap_flags(kBackgroundFile, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    net = std::make_unique<Net>(kNetLeftColumn, kNetRightColumn, 0, kNetHeight);
    players.push_back(std::make_unique<Player>(kLeftStartColumn));
    players.push_back(std::make_unique<Player>(kRightStartColumn));
    fadeRate = kStartingFadeRate;
    leftKeys = std::make_unique<ControlKeys>(kLeftPlayerKeys);
    rightKeys = std::make_unique<ControlKeys>(kRightPlayerKeys);
    leftComputer = false;
    rightComputer = false;
}

Game::~Game() {
    ball.reset();
    net.reset();
    for (auto& player : players) player.reset();
    for (auto& word : words) word.reset();
    leftKeys.reset();
    rightKeys.reset();
    words.clear();
    words.shrink_to_fit();
    players.clear();
    players.shrink_to_fit();
    al_destroy_bitmap(background);
    if (wordFont) al_destroy_font(wordFont);
    if (scoreFont) al_destroy_font(scoreFont);
}
