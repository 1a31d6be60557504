#pragma once

#include <memory>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "world/control_keys.h"
#include "world/key_list.h"
#include "world/outcomes.h"

// The whole world: every body on the court, the fonts, the background and the
// switches. Built once after the display exists, torn down once after the loop.
class Game {
public:
    Game();  // reads the data files from the working directory
    ~Game();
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

    double pauseTimer;  // play is frozen while above 0
    ALLEGRO_FONT* scoreFont;  // owned
    ALLEGRO_FONT* wordFont;   // owned, lent to every hit word
    std::unique_ptr<Ball> ball;
    std::vector<std::unique_ptr<Player>> players;  // [0] left, [1] right
    std::unique_ptr<Net> net;
    ALLEGRO_BITMAP* background;  // owned
    int fadeRate;                // background alpha levels per second
    std::vector<std::unique_ptr<HitWord>> words;  // oldest first
    std::unique_ptr<ControlKeys> leftKeys;
    std::unique_ptr<ControlKeys> rightKeys;
    bool leftComputer;
    bool rightComputer;
    double aiDelay;  // the computer player waits while this is not below 0
};
