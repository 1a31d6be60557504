#pragma once

// A player of the protocol with no rollback, for the server's tests, which
// steer its every message: it holds keys from a seeded random source, sends its inputs
// every two ticks from its last acknowledged one, keeps its partner's
// confirmed inputs, and plays both sides' confirmed ticks into an
// InputChainWorld and, when the server's referee plays the game itself (its
// match starts from a game's state), into the game too; it sends the
// checksum of the world the referee plays, as a game would. It never runs
// more than the rollback window past its partner's confirmed ones, as a game
// may not.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "net/client_link.h"
#include "server/game_world.h"
#include "server/input_chain_world.h"
#include "online/protocol.h"
#include "online/rollback_session.h"

class ScriptedPlayer {
public:
    ScriptedPlayer(LinkLoop& loop, std::uint16_t port, std::uint32_t seed);

    void openRoom();
    void join(const online::RoomCode& code);
    // Takes a gone player's side back with the token it was given.
    void comeBack(const online::RoomCode& code, online::ReturnToken token);
    void quickMatch();
    // Reads what has arrived; then, when in a match and within its window and
    // below `lastTick`, plays one tick of its own. True when it played one.
    bool step(std::uint32_t lastTick);
    // Sends its inputs now (a game does at every other tick).
    void sendInputs();

    ClientLink link;
    bool started = false;
    bool partnerGone = false;
    int partnerBacks = 0;
    online::Side side = online::Side::Left;
    online::RoomCode code{};
    online::ReturnToken token = 0;     // the last one the server gave
    bool refused = false;
    online::RefusalReason refusal = online::RefusalReason::Malformed;
    int resyncs = 0;
    std::vector<std::uint8_t> mine;    // own inputs, tick t at t - 1 (from the start of the log)
    std::vector<std::uint8_t> theirs;  // the partner's confirmed inputs
    std::uint32_t logStart = 0;        // the tick before mine[0] and theirs[0]
    std::uint32_t acked = 0;           // own ticks the server holds
    InputChainWorld world;             // both sides' confirmed ticks played
    std::optional<GameWorld> game;     // the same ticks, when the referee plays the game

    std::uint32_t ownTick() const { return logStart + static_cast<std::uint32_t>(mine.size()); }
    std::uint32_t partnerTick() const { return logStart + static_cast<std::uint32_t>(theirs.size()); }

private:
    void handle(const online::Message& message);
    void playConfirmed();

    std::mt19937 random;
    std::uint8_t holding = 0;
    std::vector<std::uint8_t> bytes;     // the message being sent
    std::vector<std::uint8_t> received;  // the message being read
};
