// The match driver: its own clock plays every tick due and drops what a
// stalled host missed; over the simulated network it tells each turn of the
// match once, takes a side gone back into its room on a new link, and holds
// the computer on for a side handed to it. A clock run faster than real time
// keeps the server's allowances in real seconds on every new link.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/tick_rate.h"
#include "online/protocol.h"
#include "simulated_match.h"

using online::MatchClient;
using online::MatchDriver;
using Request = online::MatchClient::Request;
using Participant = SimulatedMatch::Participant;

namespace {

struct ClockCase {
    const char* name;
    std::vector<double> looks;  // the times the host looks at the clock, in seconds
    int ticks;                  // the ticks played over all of them
};

const ClockCase kClockCases[] = {
    {"the first look plays the first tick", {0.0}, 1},
    {"looks within a tick play nothing more", {0.0, 0.001, 0.004, 0.008}, 1},
    {"a look a tenth of a second late catches up", {0.0, 0.105}, 13},
    {"a look just under the quarter second catches up", {0.0, 0.24}, 29},
    {"a second's stall is dropped, not raced through", {0.0, 1.0}, 2},
    {"after a stall the clock runs on from it", {0.0, 1.0, 1.055}, 8},
    {"a host stopped for a minute plays one tick", {0.0, 60.0}, 2},
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

class DriverClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(DriverClock, PlaysTheTicksDueAndDropsAStall) {
    MatchDriver driver(Request::QuickMatch);
    int ticks = 0;
    for (double now : GetParam().looks) {
        while (driver.tickDue(now)) {
            ++ticks;
            ASSERT_LT(ticks, 100000) << "the clock never stops";
        }
        EXPECT_GT(driver.untilNextTick(now), 0.0);
        EXPECT_LE(driver.untilNextTick(now), kTickSeconds + 1e-12);
    }
    EXPECT_EQ(ticks, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Looks, DriverClock, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// A new link's client keeps the host's clock speed: the server has ten real
// seconds to answer a way back or a room it sent a quick match to.
struct NewLinkCase {
    const char* name;
    MatchDriver (*opened)(double speed, double now);  // a driver on its new link, opened at `now`
};

MatchDriver cameBack(double speed, double now) {
    MatchDriver driver(Request::JoinRoom, online::RoomCode{'2', '2', '2', '2', '2', '2', '2'});
    driver.setClockSpeed(speed);
    driver.linkOpened(0.0);
    driver.linkClosed("pulled");
    driver.rejoin();
    driver.linkOpened(now);
    return driver;
}

MatchDriver sentToARoom(double speed, double now) {
    MatchDriver driver(Request::QuickMatch);
    driver.setClockSpeed(speed);
    driver.linkOpened(0.0);
    std::vector<std::uint8_t> goTo;
    online::encodeGoToRoom(online::RoomCode{'2', '2', '2', '2', '2', '2', '2'}, goTo);
    driver.received(goTo.data(), goTo.size(), 0.0);
    EXPECT_TRUE(driver.takeNewLink());
    driver.linkOpened(now);
    return driver;
}

const NewLinkCase kNewLinks[] = {{"a way back", cameBack}, {"a room a quick match is sent to", sentToARoom}};

void PrintTo(const NewLinkCase& c, std::ostream* out) { *out << c.name; }

class NewLinkAtSpeed : public ::testing::TestWithParam<NewLinkCase> {};

TEST_P(NewLinkAtSpeed, TheAnswersAllowanceStaysInRealSeconds) {
    constexpr double kSpeed = 4.0, kOpenedAt = 3.0;
    MatchDriver driver = GetParam().opened(kSpeed, kOpenedAt);
    ASSERT_EQ(driver.phase(), MatchClient::Phase::Asking) << driver.client().endSentence();
    driver.tick(0, kOpenedAt + (online::kAnswerSeconds - 0.01) * kSpeed);
    EXPECT_EQ(driver.phase(), MatchClient::Phase::Asking) << driver.client().endSentence();
    driver.tick(0, kOpenedAt + (online::kAnswerSeconds + 0.01) * kSpeed);
    ASSERT_EQ(driver.phase(), MatchClient::Phase::Ended);
    EXPECT_EQ(driver.client().endSentence(), "the server did not answer within 10 seconds");
}

INSTANTIATE_TEST_SUITE_P(Links, NewLinkAtSpeed, ::testing::ValuesIn(kNewLinks));

const LinkShape kJittery{0, 6};

// Every turn a host can be told of, counted over a match.
struct Told {
    int code = 0, playing = 0, gone = 0, back = 0, ended = 0;
    void add(const MatchDriver::News& news) {
        code += news.code;
        playing += news.playing;
        gone += news.partnerGone;
        back += news.partnerBack;
        ended += news.ended;
    }
};

// Ticks the match, taking both players' news after each tick.
void run(SimulatedMatch& match, int ticks, Participant& a, Told& toldA, Participant& b, Told& toldB) {
    for (int t = 0; t < ticks; ++t) {
        match.tick();
        toldA.add(a.driver.takeNews());
        toldB.add(b.driver.takeNews());
    }
}

// The guest drops, and comes back on a new link with the room's code, as the
// game does on its own: each side hears each turn once, the guest plays its
// own side again, and both end on the referee's world.
TEST(MatchDriverOnANetwork, ASideGoneComesBackOnANewLinkAndEachTurnIsToldOnce) {
    SimulatedMatch match;
    Participant& host = match.join(Request::OpenRoom, {}, kJittery, kJittery, 11);
    Told toldHost, toldGuest;
    for (int t = 0; t < 600 && !host.client().hasCode(); ++t) {
        match.tick();
        toldHost.add(host.driver.takeNews());
    }
    ASSERT_TRUE(host.client().hasCode());
    Participant& guest = match.join(Request::JoinRoom, host.client().code(), kJittery, kJittery, 22);
    run(match, 1200, host, toldHost, guest, toldGuest);
    ASSERT_EQ(guest.client().phase(), MatchClient::Phase::Playing);
    EXPECT_EQ(toldHost.code, 1);
    EXPECT_EQ(toldGuest.code, 1) << "a joining side knows its code from the start";
    EXPECT_EQ(toldHost.playing, 1);
    EXPECT_EQ(toldGuest.playing, 1);
    EXPECT_TRUE(guest.driver.playedOnThisLink());

    match.pullCable(guest);
    run(match, 600, host, toldHost, guest, toldGuest);
    EXPECT_EQ(toldHost.gone, 1);
    EXPECT_EQ(toldGuest.ended, 1) << "the pulled link ends the guest's match once";
    EXPECT_EQ(guest.client().phase(), MatchClient::Phase::Ended);

    match.reconnect(guest);
    EXPECT_FALSE(guest.driver.playedOnThisLink());
    run(match, 600, host, toldHost, guest, toldGuest);
    ASSERT_EQ(guest.client().phase(), MatchClient::Phase::Playing) << guest.client().endSentence();
    EXPECT_EQ(guest.client().session().side(), online::Side::Right);
    EXPECT_FALSE(guest.client().session().game().rightAway) << "its own keys play again";
    EXPECT_EQ(toldHost.back, 1);
    EXPECT_EQ(toldHost.gone, 1);
    EXPECT_EQ(toldGuest.playing, 2) << "the match starts again on the new link, and is told again";
    EXPECT_EQ(toldGuest.code, 1) << "the code was told already";
    EXPECT_EQ(toldGuest.ended, 1);
    EXPECT_EQ(match.counters.playersBack, 1u);

    const std::uint32_t kLastTick = host.client().session().tick() + 1200;
    ASSERT_TRUE(match.playTo(kLastTick, 4000));
    const SpoilableReferee& referee = *match.referees[0];
    EXPECT_EQ(snapshotChecksum(host.client().session().game()), referee.checksum());
    EXPECT_EQ(snapshotChecksum(guest.client().session().game()), referee.checksum());

    host.driver.leave();
    EXPECT_TRUE(host.driver.takeNews().ended);
    EXPECT_FALSE(host.driver.takeNews().ended);
}

// A side played by computerInput() is handed to the computer and stays
// there: pressing the switch again would hand it back.
TEST(MatchDriverOnANetwork, TheComputersInputHandsTheSideOverAndKeepsItThere) {
    SimulatedMatch match;
    Participant& host = match.join(Request::OpenRoom, {}, kJittery, kJittery, 11);
    for (int t = 0; t < 600 && !host.client().hasCode(); ++t) match.tick();
    match.join(Request::JoinRoom, host.client().code(), kJittery, kJittery, 22);
    const auto keys = [&](Participant& player) -> std::uint8_t {
        if (&player == &host) return player.driver.computerInput();
        return 0;
    };
    int computerTicks = 0, playedTicks = 0;
    for (int t = 0; t < 1200; ++t) {
        match.tick(keys);
        if (host.client().phase() != MatchClient::Phase::Playing) continue;
        ++playedTicks;
        computerTicks += host.client().session().game().leftComputer;
    }
    ASSERT_GT(playedTicks, 1000);
    EXPECT_GT(computerTicks, playedTicks - 60) << "on within a quarter second of the start, and kept on";
    EXPECT_FALSE(host.client().session().game().rightComputer) << "the other side is left alone";
}

}  // namespace
