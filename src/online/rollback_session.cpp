#include "online/rollback_session.h"

#include <algorithm>

#include "online/match_tick.h"

namespace online {

RollbackSession::RollbackSession() : world(0.0), snapshots(kSnapshots, Game(0.0)) {}

void RollbackSession::start(Side side, const Game& state, std::uint32_t stateTick,
                            const std::uint8_t* ownInputs, std::size_t ownCount) {
    ownSide = side;
    world = state;
    worldTick = firstTick = partnerTick = stateTick;
    snapshots[stateTick % kSnapshots] = state;
    partnerHeld = 0;
    ownCount = std::min(ownCount, kInputs - kSnapshots);
    for (std::size_t i = 0; i < ownCount; ++i) own[(stateTick + 1 + i) % kInputs] = ownInputs[i];
    ownLastTick = ackedTick = stateTick + static_cast<std::uint32_t>(ownCount);
    catchUp();
}

bool RollbackSession::canAdvance() const {
    if (!withinWindow()) return false;
    // A tick of our own already recorded needs no room among the unacknowledged.
    return worldTick < ownLastTick || ownLastTick + 1 - ackedTick <= kMostUnacked;
}

bool RollbackSession::advance(std::uint8_t localInput) {
    catchUp();
    if (!canAdvance()) {
        ++tally.holds;
        return false;
    }
    const std::uint32_t next = worldTick + 1;
    if (next > ownLastTick) {
        own[next % kInputs] = localInput;
        ownLastTick = next;
    }
    play(next);
    ++tally.ticksPlayed;
    return true;
}

void RollbackSession::confirmPartner(std::uint32_t first, const std::uint8_t* inputs, std::size_t count) {
    std::uint32_t wrong = 0;  // the first tick played on a wrong prediction
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = first + static_cast<std::uint32_t>(i);
        if (at <= partnerTick) continue;
        // A gap, or ticks so far ahead that the ring would lose ours: the
        // server sends them again from our acknowledgement on.
        if (at != partnerTick + 1 || at > worldTick + kInputs / 2) break;
        partner[at % kInputs] = partnerHeld = inputs[i];
        partnerTick = at;
        if (!wrong && at <= worldTick && predicted[at % kInputs] != inputs[i]) wrong = at;
    }
    if (wrong) {
        const std::uint32_t depth = worldTick - wrong + 1;
        ++tally.rollbacks;
        tally.lastRollback = depth;
        tally.deepestRollback = std::max(tally.deepestRollback, depth);
        replayFrom(wrong);
    }
    catchUp();
}

void RollbackSession::acknowledge(std::uint32_t ownTick) {
    ackedTick = std::max(ackedTick, std::min(ownTick, ownLastTick));
}

void RollbackSession::resync(const Game& state, std::uint32_t stateTick) {
    ++tally.resyncs;
    world = state;
    worldTick = firstTick = stateTick;
    snapshots[stateTick % kSnapshots] = state;
    // The referee played both sides up to its tick: the server holds ours,
    // and the partner's are settled by the state itself.
    ownLastTick = std::max(ownLastTick, stateTick);
    ackedTick = std::max(ackedTick, stateTick);
    partnerTick = std::max(partnerTick, stateTick);
    catchUp();
}

const Game* RollbackSession::stateAt(std::uint32_t at) const {
    if (at < firstTick || at > worldTick || worldTick - at >= kSnapshots) return nullptr;
    return &snapshots[at % kSnapshots];
}

std::uint8_t RollbackSession::partnerInput(std::uint32_t at) const {
    return at <= partnerTick ? partner[at % kInputs] : partnerHeld;
}

// Plays tick `at` from the world at at - 1, with the partner's confirmed
// input or its prediction, and keeps the snapshot.
void RollbackSession::play(std::uint32_t at) {
    const std::uint8_t theirs = partnerInput(at);
    const std::uint8_t mine = own[at % kInputs];
    predicted[at % kInputs] = theirs;
    if (ownSide == Side::Left) {
        playMatchTick(world, mine, theirs, keyList);
    } else {
        playMatchTick(world, theirs, mine, keyList);
    }
    worldTick = at;
    snapshots[at % kSnapshots] = world;
}

// Back to the world before firstWrong, then every tick up to now again.
void RollbackSession::replayFrom(std::uint32_t firstWrong) {
    const std::uint32_t last = worldTick;
    world = snapshots[(firstWrong - 1) % kSnapshots];
    worldTick = firstWrong - 1;
    for (std::uint32_t at = firstWrong; at <= last; ++at) play(at);
    tally.ticksReplayed += last - firstWrong + 1;
}

// Own ticks recorded but not yet played (a return's away ticks, the ticks
// after a resync) play at once, as far as the window allows.
void RollbackSession::catchUp() {
    while (worldTick < ownLastTick && withinWindow()) {
        play(worldTick + 1);
        ++tally.ticksPlayed;
    }
}

}  // namespace online
