#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "bodies/random_draws.h"
#include "core/control_keys.h"
#include "core/fixed_list.h"
#include "core/key_list.h"
#include "core/outcomes.h"

// The whole world as one value: every number of the simulation and nothing
// else (the fonts, the pictures and the fade rate are the screen's, in
// render/scenery.h). Copying a Game is a snapshot of the world; assigning one
// back restores it, and the same ticks then play out the same way.
class Game {
public:
    // A word lives 1.8 s of unfrozen game time and the ball's hit lock keeps
    // two hits more than 0.1 s of game time apart, so at most 19 words are
    // ever alive (volley-fuzz checks it); 32 places leave room to spare.
    static constexpr std::size_t kMostWords = 32;
    using Words = FixedList<HitWord, kMostWords>;

    // The opening serve; ballRadius is half the ball picture's width.
    explicit Game(double ballRadius);

    void step(KeyList keyList, double dt);
    // The computer plays a side while its switch is on or its player is away.
    bool computerPlaysLeft() const { return leftComputer || leftAway; }
    bool computerPlaysRight() const { return rightComputer || rightAway; }
    static ContactKind classifyContact(const Player* player, const Ball* ball);
    static bool ballTouchesNet(const Ball* ball, const Net* net);

    double pauseTimer;  // play is frozen while above 0
    double aiDelay;     // the computer player waits while this is not below 0
    bool leftComputer;   // the switches, 9 and 0
    bool rightComputer;
    // A side whose player has left an online match, as this tick's keys say:
    // the computer plays it, whatever its switch. Never in the local game.
    bool leftAway;
    bool rightAway;
    Ball ball;
    std::array<Player, 2> players;  // [0] left, [1] right
    Net net;
    Words words;  // oldest first
    ControlKeys leftKeys;   // what the computer presses for each side
    ControlKeys rightKeys;
    RandomDraws wordDraws;  // where the next hit word's draws come from
};

static_assert(std::is_trivially_copyable_v<Game>, "a Game is copied as a snapshot");
