// The rollback session on its own: predictions, a rollback of the right
// depth, the hold at the window's edge, a resync, a return's away ticks; and
// the time sync and round trip beside it. No network, no clock.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "online/match_tick.h"
#include "online/rollback_session.h"
#include "online/round_trip.h"
#include "online/time_sync.h"
#include "world/snapshot.h"

using online::RollbackSession;
using online::Side;
namespace input = online::input;

namespace {

using Inputs = std::vector<std::uint8_t>;

const double kBallRadius = 20.0;

// Inputs a person might hold: runs of the same keys for a few ticks.
Inputs heldKeys(std::uint32_t seed, std::size_t count) {
    std::mt19937 random(seed);
    Inputs inputs;
    std::uint8_t holding = 0;
    while (inputs.size() < count) {
        if (random() % 6 == 0) holding = static_cast<std::uint8_t>(random() % 8);  // runs and jumps
        inputs.push_back(holding);
    }
    return inputs;
}

// The world both sides' inputs lead to when every one is known at once.
Game straightPlay(const Inputs& left, const Inputs& right, std::size_t ticks) {
    Game game(kBallRadius);
    KeyList keyList;
    for (std::size_t i = 0; i < ticks; ++i) online::playMatchTick(game, left[i], right[i], keyList);
    return game;
}

TEST(RollbackSession, AWrongPredictionIsRolledBackFromItsTickExactly) {
    struct Case {
        const char* name;
        std::uint32_t played;      // ticks played on predictions
        std::uint32_t firstWrong;  // the partner's first input that differs
        std::uint32_t depth;       // ticks played again
    };
    const Case cases[] = {
        {"the newest tick", 10, 10, 1},
        {"the middle", 10, 4, 7},
        {"the first tick", 10, 1, 10},
        {"the whole window", RollbackSession::kWindow, 1, RollbackSession::kWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inputs mine = heldKeys(1, c.played);
        // The partner holds nothing (as predicted) until firstWrong, then jumps.
        Inputs theirs(c.played, 0);
        for (std::uint32_t t = c.firstWrong; t <= c.played; ++t) theirs[t - 1] = input::kJump | input::kRunLeft;

        RollbackSession session;
        session.start(Side::Left, Game(kBallRadius), 0, nullptr, 0);
        for (std::uint32_t t = 1; t <= c.played; ++t) ASSERT_TRUE(session.advance(mine[t - 1]));
        session.confirmPartner(1, theirs.data(), theirs.size());

        EXPECT_EQ(session.counts().rollbacks, 1u);
        EXPECT_EQ(session.counts().lastRollback, c.depth);
        EXPECT_EQ(session.counts().ticksReplayed, c.depth);
        EXPECT_EQ(session.tick(), c.played);
        EXPECT_EQ(session.partnerConfirmed(), c.played);
        EXPECT_EQ(snapshotChecksum(session.game()), snapshotChecksum(straightPlay(mine, theirs, c.played)));
    }
}

TEST(RollbackSession, RightPredictionsAndRepeatsCostNoRollback) {
    const Inputs mine = heldKeys(2, 20);
    Inputs theirs(20, input::kRunRight);
    RollbackSession session;
    session.start(Side::Right, Game(kBallRadius), 0, nullptr, 0);
    session.confirmPartner(1, theirs.data(), 1);  // known before tick 1: predicted held from it
    for (std::uint32_t t = 1; t <= 20; ++t) ASSERT_TRUE(session.advance(mine[t - 1]));
    session.confirmPartner(1, theirs.data(), 12);
    session.confirmPartner(5, theirs.data() + 4, 16);  // repeats and the rest
    EXPECT_EQ(session.counts().rollbacks, 0u);
    EXPECT_EQ(session.partnerConfirmed(), 20u);
    EXPECT_EQ(snapshotChecksum(session.game()), snapshotChecksum(straightPlay(theirs, mine, 20)));
}

TEST(RollbackSession, HoldsAWindowAheadOfThePartnersInputsAndGoesOnWhenTheyCome) {
    RollbackSession session;
    session.start(Side::Left, Game(kBallRadius), 0, nullptr, 0);
    for (std::uint32_t t = 1; t <= RollbackSession::kWindow; ++t) ASSERT_TRUE(session.advance(0));
    EXPECT_FALSE(session.canAdvance());
    EXPECT_FALSE(session.advance(input::kJump));
    EXPECT_EQ(session.tick(), RollbackSession::kWindow);
    EXPECT_EQ(session.counts().holds, 1u);
    EXPECT_EQ(session.ownLast(), RollbackSession::kWindow) << "a held tick records no input";

    const std::uint8_t one = 0;
    session.confirmPartner(1, &one, 1);
    EXPECT_TRUE(session.advance(0));
    EXPECT_FALSE(session.advance(0));
    EXPECT_EQ(session.tick(), RollbackSession::kWindow + 1);
}

TEST(RollbackSession, HoldsWhenTheServerHasNotTakenAMessagesWorthOfOurTicks) {
    RollbackSession session;
    session.start(Side::Left, Game(kBallRadius), 0, nullptr, 0);
    const Inputs theirs(200, 0);
    session.confirmPartner(1, theirs.data(), theirs.size());
    std::uint32_t played = 0;
    while (session.advance(0)) ++played;
    EXPECT_EQ(played, RollbackSession::kMostUnacked);
    session.acknowledge(10);
    EXPECT_EQ(session.acked(), 10u);
    EXPECT_TRUE(session.advance(0));
}

// The referee's state replaces the world at its tick; the ticks since play
// again with the inputs held, so the world is where a straight play of the
// same inputs from that state would be.
TEST(RollbackSession, AResyncPlaysTheTicksSinceAgainFromTheRefereesState) {
    const Inputs mine = heldKeys(3, 50), theirs = heldKeys(4, 50);
    RollbackSession session;
    session.start(Side::Left, Game(kBallRadius), 0, nullptr, 0);
    session.confirmPartner(1, theirs.data(), 50);
    for (std::uint32_t t = 1; t <= 50; ++t) ASSERT_TRUE(session.advance(mine[t - 1]));

    Game referee = straightPlay(mine, theirs, 20);
    referee.players[0].score = 3;  // a world that differs from ours at tick 20
    session.resync(referee, 20);
    Game expected = referee;
    KeyList keyList;
    for (std::uint32_t t = 21; t <= 50; ++t) online::playMatchTick(expected, mine[t - 1], theirs[t - 1], keyList);
    EXPECT_EQ(session.tick(), 50u);
    EXPECT_EQ(session.counts().resyncs, 1u);
    EXPECT_EQ(snapshotChecksum(session.game()), snapshotChecksum(expected));
    ASSERT_NE(session.stateAt(20), nullptr);
    EXPECT_EQ(snapshotChecksum(*session.stateAt(20)), snapshotChecksum(referee));
    EXPECT_EQ(session.stateAt(19), nullptr) << "nothing before the referee's state";
}

// A player back in a match starts from the referee's state with its side's
// away ticks; it plays them at once, as far as the partner's inputs allow,
// and its own keys from the tick after them.
TEST(RollbackSession, AReturnPlaysTheAwayTicksFirst) {
    const Game state = straightPlay(heldKeys(5, 100), heldKeys(6, 100), 100);
    const Inputs away(12, input::kAway);
    const Inputs theirs = heldKeys(7, 40);
    RollbackSession session;
    session.start(Side::Right, state, 100, away.data(), away.size());
    EXPECT_EQ(session.tick(), 112u) << "the away ticks played at once";
    EXPECT_EQ(session.acked(), 112u);
    EXPECT_TRUE(session.game().rightAway);
    session.confirmPartner(101, theirs.data(), theirs.size());
    ASSERT_TRUE(session.advance(input::kRunLeft));
    EXPECT_FALSE(session.game().rightAway);

    Game expected = state;
    KeyList keyList;
    for (std::uint32_t t = 101; t <= 112; ++t) online::playMatchTick(expected, theirs[t - 101], input::kAway, keyList);
    online::playMatchTick(expected, theirs[12], input::kRunLeft, keyList);
    EXPECT_EQ(snapshotChecksum(session.game()), snapshotChecksum(expected));
}

TEST(TimeSync, TheSideAheadSkipsAtMostOneTickInTenUntilTheyMeet) {
    online::TimeSync ahead, behind;
    const double roundTripTicks = 12.0;
    // Reports as they would come: the partner's tick a round trip old, ours 8 ticks on.
    std::uint32_t mine = 1000, theirs = 1000 - 8;
    int aheadSkips = 0, behindSkips = 0;
    for (int t = 0; t < 400; ++t) {
        ahead.partnerAt(theirs - 12, mine);
        behind.partnerAt(mine - 12, theirs);
        if (ahead.skip(roundTripTicks)) {
            ++aheadSkips;
        } else {
            ++mine;
        }
        if (behind.skip(roundTripTicks)) {
            ++behindSkips;
        } else {
            ++theirs;
        }
        EXPECT_LE(aheadSkips, t / online::TimeSync::kSkipAtMostOneIn + 1);
    }
    EXPECT_EQ(behindSkips, 0);
    EXPECT_GE(aheadSkips, 6);
    EXPECT_LT(static_cast<int>(mine - theirs), online::TimeSync::kAheadToSkip + 1);
}

TEST(RoundTrip, PongsMeasureTheirPingsAndStrayOnesCountForNothing) {
    online::RoundTrip trip;
    std::uint32_t first = 0, second = 0, none = 0;
    ASSERT_TRUE(trip.pingDue(10.0, first));
    EXPECT_FALSE(trip.pingDue(10.1, none));
    ASSERT_TRUE(trip.pingDue(10.5, second));
    EXPECT_NE(first, second);
    trip.pong(second + 100, 10.6);
    EXPECT_FALSE(trip.known());
    trip.pong(first, 10.2);
    EXPECT_TRUE(trip.known());
    EXPECT_NEAR(trip.last(), 0.2, 1e-12);
    trip.pong(first, 10.9);  // the same pong again
    EXPECT_NEAR(trip.last(), 0.2, 1e-12);
    trip.pong(second, 10.6);
    EXPECT_NEAR(trip.last(), 0.1, 1e-12);
    EXPECT_GT(trip.smoothed(), 0.1);
    EXPECT_LT(trip.smoothed(), 0.2);
}

}  // namespace
