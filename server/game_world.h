#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/key_list.h"
#include "server/match_world.h"
#include "world/game.h"

// The referee's world: the game itself, played over both sides' confirmed
// inputs by the same match tick the players run.
class GameWorld : public MatchWorld {
public:
    explicit GameWorld(double ballRadius) : game(ballRadius) {}
    void play(std::uint8_t leftInput, std::uint8_t rightInput) override;
    std::uint64_t checksum() const override;
    void encode(std::vector<std::uint8_t>& out) const override;

    Game game;

private:
    KeyList keyList;
};

// The radius of the ball the server's matches are played with: half the
// width of the ball picture at `path`, as the game takes it, read from the
// picture's header. When it cannot be read, the radius of the ball the game
// ships (and `problem` says why).
double matchBallRadius(const std::string& path, std::string& problem);
