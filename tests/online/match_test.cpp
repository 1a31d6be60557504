// Two players' match clients and the server's hall over a network simulated
// in ticks (simulated_match.h): both players and the referee end on the same
// world, whatever the delays, the jitter and the bursts; the referee's
// checksums catch a world that differs and the resync mends it; a player
// gone and back.
#include <gtest/gtest.h>

#include "simulated_match.h"

using online::MatchClient;
using Request = online::MatchClient::Request;
using Participant = SimulatedMatch::Participant;

namespace {

// Opens a room from the host and joins it from the guest once the code has come.
std::pair<Participant*, Participant*> openAndJoin(SimulatedMatch& match, LinkShape hostUp, LinkShape hostDown,
                                        LinkShape guestUp, LinkShape guestDown) {
    Participant& host = match.join(Request::OpenRoom, {}, hostUp, hostDown, 11);
    for (int t = 0; t < 600 && !host.client().hasCode(); ++t) match.tick();
    EXPECT_TRUE(host.client().hasCode());
    EXPECT_EQ(host.client().phase(), MatchClient::Phase::Waiting);
    Participant& guest = match.join(Request::JoinRoom, host.client().code(), guestUp, guestDown, 22);
    for (int t = 0; t < 600 && guest.client().phase() != MatchClient::Phase::Playing; ++t) match.tick();
    EXPECT_EQ(guest.client().phase(), MatchClient::Phase::Playing);
    return {&host, &guest};
}

std::uint64_t finalChecksum(const Participant& player) { return snapshotChecksum(player.client().session().game()); }

struct Network {
    const char* name;
    LinkShape hostUp, hostDown, guestUp, guestDown;
    int guestFastEvery;  // the guest's clock gains a tick every so many
};

// Delays in ticks of 1/120 s: 6 ticks is 50 ms. A 100 ms round trip with
// jitter is each way 0 to 6 ticks through each of the two links.
const LinkShape kNear{0, 1};
const LinkShape kJittery{0, 6};
const LinkShape kJitteryWithBursts{0, 6, 1.0 / 360, 36};  // a 300 ms burst every 3 s or so
const LinkShape kFar{9, 12};

const Network kNetworks[] = {
    {"a link of no delay", {}, {}, {}, {}, 0},
    {"a 100 ms round trip with jitter", kJittery, kJittery, kJittery, kJittery, 0},
    {"jitter and bursts", kJitteryWithBursts, kJitteryWithBursts, kJitteryWithBursts, kJitteryWithBursts, 0},
    {"one near, one far", kNear, kNear, kFar, kFar, 0},
    {"the guest's clock 1% fast", kJittery, kJittery, kJittery, kJittery, 100},
};

void PrintTo(const Network& network, std::ostream* out) { *out << network.name; }

class MatchOverNetworks : public ::testing::TestWithParam<Network> {};

TEST_P(MatchOverNetworks, BothPlayersAndTheRefereeEndOnTheSameWorld) {
    const Network& network = GetParam();
    SimulatedMatch match;
    auto [host, guest] = openAndJoin(match, network.hostUp, network.hostDown, network.guestUp, network.guestDown);
    guest->fastEvery = network.guestFastEvery;
    const std::uint32_t kLastTick = 120 * 60;  // a minute of play
    ASSERT_TRUE(match.playTo(kLastTick, 3 * kLastTick));

    ASSERT_EQ(match.referees.size(), 1u);
    const SpoilableReferee& referee = *match.referees[0];
    EXPECT_EQ(referee.played, kLastTick);
    EXPECT_EQ(finalChecksum(*host), referee.checksum());
    EXPECT_EQ(finalChecksum(*guest), referee.checksum());
    EXPECT_EQ(match.counters.resyncs, 0u);
    EXPECT_GE(match.counters.checksumsCompared, 2u * (kLastTick / online::kChecksumEvery) - 4);
    EXPECT_GT(referee.game.players[0].score + referee.game.players[1].score, 0) << "the ball was in play";
    for (const Participant* player : {host, guest}) {
        const online::RollbackSession::Counts& counts = player->client().session().counts();
        EXPECT_EQ(counts.resyncs, 0u);
        EXPECT_LE(counts.deepestRollback, online::RollbackSession::kWindow);
        if (network.hostUp.delayMax + network.guestUp.delayMax > 0) {
            EXPECT_GT(counts.rollbacks, 0u) << "the keys changed faster than they arrived";
        }
    }
    if (network.guestFastEvery) {
        EXPECT_GT(guest->client().timeSync().skipped(), kLastTick / network.guestFastEvery / 2)
            << "the side whose clock runs ahead lets ticks go";
        EXPECT_LT(host->client().timeSync().skipped(), guest->client().timeSync().skipped() / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, MatchOverNetworks, ::testing::ValuesIn(kNetworks),
                         [](const ::testing::TestParamInfo<Network>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// A referee whose world goes wrong answers the players' next checksums with
// its state; both take it up and the match ends agreeing with it.
TEST(MatchResync, AWorldThatDiffersFromTheRefereesIsReplacedByItsState) {
    SimulatedMatch match;
    match.spoilRefereeAt = 500;
    auto [host, guest] = openAndJoin(match, kJittery, kJittery, kJittery, kJittery);
    const std::uint32_t kLastTick = 120 * 20;
    ASSERT_TRUE(match.playTo(kLastTick, 3 * kLastTick));
    EXPECT_EQ(match.counters.resyncs, 2u) << "one for each player, at the first checksum after tick 500";
    EXPECT_EQ(host->client().session().counts().resyncs, 1u);
    EXPECT_EQ(guest->client().session().counts().resyncs, 1u);
    const SpoilableReferee& referee = *match.referees[0];
    EXPECT_EQ(finalChecksum(*host), referee.checksum());
    EXPECT_EQ(finalChecksum(*guest), referee.checksum());
    EXPECT_GE(host->client().session().game().players[0].score, 1) << "the referee's extra point";
}

// The guest's connection drops mid-rally: the host is told, the computer plays
// the guest's side (the server confirms it away ahead of the host) and the
// host never waits; someone with the code alone is turned away, and the guest
// comes back with the code and its token and plays its side.
TEST(MatchAway, APlayerGoneIsPlayedByTheComputerAndTakesItsSideBack) {
    SimulatedMatch match;
    auto [host, guest] = openAndJoin(match, kJittery, kJittery, kJittery, kJittery);
    for (int t = 0; t < 1200; ++t) match.tick();
    match.pullCable(*guest);
    const std::uint64_t holdsBefore = host->client().session().counts().holds;
    bool sawAway = false;
    for (int t = 0; t < 600; ++t) {
        match.tick();
        sawAway = sawAway || (host->client().partnerAway() && host->client().session().game().rightAway);
    }
    EXPECT_TRUE(sawAway) << "the host was told, and its world plays the guest's side as away";
    EXPECT_TRUE(host->client().session().game().computerPlaysRight());
    EXPECT_LT(host->client().session().counts().holds - holdsBefore, 30u) << "the host did not wait for the gone side";
    const std::uint32_t hostTickWhileAway = host->client().session().tick();
    EXPECT_GT(hostTickWhileAway, 1700u);

    Participant& stranger = match.join(Request::JoinRoom, host->client().code(), kJittery, kJittery, 34);
    for (int t = 0; t < 600 && stranger.client().phase() != MatchClient::Phase::Ended; ++t) match.tick();
    EXPECT_EQ(stranger.client().phase(), MatchClient::Phase::Ended);
    EXPECT_EQ(stranger.client().endSentence(), "no room has that code");
    stranger.connected = false;  // refused: it plays no part
    ASSERT_TRUE(guest->client().hasReturnToken());
    Participant& back = match.join(Request::ComeBack, host->client().code(), kJittery, kJittery, 33,
                                   guest->client().returnToken());
    for (int t = 0; t < 600 && back.client().phase() != MatchClient::Phase::Playing; ++t) match.tick();
    ASSERT_EQ(back.client().phase(), MatchClient::Phase::Playing);
    EXPECT_EQ(back.client().session().side(), online::Side::Right);
    for (int t = 0; t < 120; ++t) match.tick();
    EXPECT_FALSE(host->client().partnerAway());
    EXPECT_FALSE(back.client().session().game().rightAway) << "its own keys play again";
    EXPECT_EQ(match.counters.playersBack, 1u);

    guest->driver.stopAt(0);  // the old connection plays no part
    guest->connected = false;
    const std::uint32_t kLastTick = host->client().session().tick() + 1200;
    ASSERT_TRUE(match.playTo(kLastTick, 4000));
    const SpoilableReferee& referee = *match.referees[0];
    EXPECT_EQ(finalChecksum(*host), referee.checksum());
    EXPECT_EQ(finalChecksum(back), referee.checksum());
    EXPECT_EQ(match.counters.resyncs, 0u);
}

}  // namespace
