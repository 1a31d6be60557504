#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/key_list.h"
#include "online/protocol.h"
#include "world/game.h"

// One player's view of an online match: its own inputs run at once, the
// partner's are predicted (its last confirmed input, held) until they arrive,
// and when one arrives that differs from what was predicted, the world goes
// back to the snapshot before that tick and plays the ticks since again.
// Numbers only: no socket and no clock; the match client (match_client.h)
// feeds it the server's messages.
//
// Ticks: tick() is the tick the world is at, the state after the inputs of
// tick() took it there. Own inputs are recorded up to ownLast() (usually
// tick(); further after a return, whose away ticks the server gave, or a
// resync, until they are played again); the partner's are confirmed up to
// partnerConfirmed(). The world never runs more than kWindow ticks past the
// partner's confirmed inputs, so no rollback is deeper than kWindow.
namespace online {

class RollbackSession {
public:
    // A quarter of a second: the deepest rollback, and how far the world may
    // run on predictions before it holds.
    static constexpr std::uint32_t kWindow = 30;
    // Snapshots of the world at the last kSnapshots ticks: kWindow + 1 are
    // needed (the tick before the deepest rollback, up to now).
    static constexpr std::size_t kSnapshots = 32;
    // Inputs of the last kInputs ticks of either side: a return's away ticks,
    // the window and the unacknowledged ticks fit with room to spare.
    static constexpr std::size_t kInputs = 2048;
    // The most own ticks the server may not yet hold: they must fit one message.
    static constexpr std::uint32_t kMostUnacked = kMaxInputsPerMessage;

    struct Counts {
        std::uint64_t ticksPlayed = 0;     // ticks run for the first time
        std::uint64_t rollbacks = 0;
        std::uint64_t ticksReplayed = 0;   // by rollbacks and resyncs
        std::uint32_t deepestRollback = 0; // in ticks
        std::uint32_t lastRollback = 0;
        std::uint64_t holds = 0;           // times advance() could not run a tick
        std::uint64_t resyncs = 0;
    };

    RollbackSession();

    // Starts (or starts again, for a player coming back) from the world at
    // stateTick; ownInputs are the side's inputs the server has confirmed for
    // ticks stateTick + 1 .. stateTick + ownCount, which the session plays as
    // its own before the local player's.
    void start(Side side, const Game& state, std::uint32_t stateTick, const std::uint8_t* ownInputs,
               std::size_t ownCount);

    // True when the next tick may run: the partner's confirmed inputs are
    // less than kWindow ticks behind it and the server holds enough of ours.
    bool canAdvance() const;
    // Plays the next tick with this local input (or, while recorded own
    // inputs are waiting, the next of those); false, and nothing played,
    // when it must hold.
    bool advance(std::uint8_t localInput);

    // The partner's confirmed inputs for ticks first .. first + count - 1, as
    // the server sends them (repeats passed over). A prediction they prove
    // wrong is rolled back and the ticks since played again, at once.
    void confirmPartner(std::uint32_t first, const std::uint8_t* inputs, std::size_t count);
    // The server holds own inputs up to this tick.
    void acknowledge(std::uint32_t ownTick);
    // The referee's state at a tick: the world becomes it, and the ticks
    // since play again with the inputs held.
    void resync(const Game& state, std::uint32_t stateTick);

    Side side() const { return ownSide; }
    const Game& game() const { return world; }
    std::uint32_t tick() const { return worldTick; }
    std::uint32_t ownLast() const { return ownLastTick; }
    std::uint32_t acked() const { return ackedTick; }
    std::uint32_t partnerConfirmed() const { return partnerTick; }
    // The last tick at which both sides' inputs are known and played.
    std::uint32_t confirmedTick() const { return worldTick < partnerTick ? worldTick : partnerTick; }
    // The world at a tick still among the snapshots, or nothing.
    const Game* stateAt(std::uint32_t at) const;
    std::uint8_t ownInput(std::uint32_t at) const { return own[at % kInputs]; }
    // The partner's confirmed input at a tick, or its prediction beyond them.
    std::uint8_t partnerInput(std::uint32_t at) const;
    const Counts& counts() const { return tally; }

private:
    void play(std::uint32_t at);
    void replayFrom(std::uint32_t firstTick);
    void catchUp();
    bool withinWindow() const { return worldTick + 1 <= partnerTick + kWindow; }

    Side ownSide = Side::Left;
    Game world;
    std::uint32_t worldTick = 0;
    std::uint32_t ownLastTick = 0;
    std::uint32_t ackedTick = 0;
    std::uint32_t partnerTick = 0;
    std::uint32_t firstTick = 0;  // the start or the last resync: no snapshot before it
    std::uint8_t partnerHeld = 0;      // the last confirmed input of the partner's: the prediction
    std::array<std::uint8_t, kInputs> own{};
    std::array<std::uint8_t, kInputs> partner{};    // confirmed, up to partnerTick
    std::array<std::uint8_t, kInputs> predicted{};  // the partner input each tick was played with
    std::vector<Game> snapshots;  // the world after each tick, kSnapshots of them
    KeyList keyList;
    Counts tally;
};

}  // namespace online
