#pragma once

#include <memory>
#include <vector>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "core/control_keys.h"
#include "core/key_list.h"
#include "core/outcomes.h"
#include "drawing/handles.h"

// The whole world: every body on the court, the fonts, the background and the
// switches. Built once on the frame canvas, torn down once after the loop.
class Game {
public:
    Game();  // reads the data files from the working directory
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void step(KeyList keyList, double dt);
    static ContactKind classifyContact(const Player* player, const Ball* ball);
    static bool ballTouchesNet(const Ball* ball, const Net* net);

    void draw(double dt);
    void raiseFadeRate(double dt);
    void lowerFadeRate(double dt);
    void paintBackground(int seed);
    void reloadBackground();

    // Members are destroyed last to first: the order below lets go of the
    // bodies as the world's teardown does (ball, net, players, words, then the
    // key triples), and of the fonts only after the words that borrow one.
    double pauseTimer;  // play is frozen while above 0
    drawing::FontPtr scoreFont;  // null when the font could not be read
    drawing::FontPtr wordFont;   // lent to every hit word
    drawing::WordSpriteCache wordSprites;  // the hit words' sprites in wordFont
    drawing::BitmapPtr background;
    int fadeRate;  // background alpha levels per second
    bool leftComputer;
    bool rightComputer;
    double aiDelay;  // the computer player waits while this is not below 0
    std::unique_ptr<ControlKeys> rightKeys;
    std::unique_ptr<ControlKeys> leftKeys;
    std::vector<std::unique_ptr<HitWord>> words;  // oldest first
    std::vector<std::unique_ptr<Player>> players;  // [0] left, [1] right
    std::unique_ptr<Net> net;
    std::unique_ptr<Ball> ball;
};
