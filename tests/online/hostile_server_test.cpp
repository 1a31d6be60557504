// A server that lies: the match client takes every number from it as
// untrusted. A state the game could never make, a tick at the wrap of 2^32, a
// server that never answers, a refusal full of control characters: each ends
// the match with a sentence for the player, and the client never hangs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "online/match_client.h"
#include "online/protocol.h"
#include "online/refusal_text.h"
#include "world/snapshot.h"

using online::MatchClient;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double kBallRadius = 20.0;  // the shipped ball's

Bytes startMessage(const Game& world, std::uint32_t stateTick = 0, std::uint32_t resumeTick = 1) {
    const Bytes state = encodeSnapshot(world);
    online::MatchStart start;
    start.stateTick = stateTick;
    start.resumeTick = resumeTick;
    start.state = {state.data(), state.size()};
    Bytes message;
    online::encodeMatchStart(start, message);
    return message;
}

Bytes resyncMessage(const Game& world, std::uint32_t tick) {
    const Bytes state = encodeSnapshot(world);
    Bytes message;
    online::encodeResync({tick, {state.data(), state.size()}}, message);
    return message;
}

Bytes inputsMessage(std::uint32_t ack, std::uint32_t first, std::uint8_t count, std::uint32_t current) {
    online::Inputs inputs;
    inputs.ack = ack;
    inputs.first = first;
    inputs.count = count;
    inputs.current = current;
    Bytes message;
    online::encodeInputs(inputs, message);
    return message;
}

// A client asking for a room, its request sent at time 0.
MatchClient askingClient() {
    MatchClient client(MatchClient::Request::OpenRoom);
    client.connected(0.0);
    return client;
}

// Plays a second of ticks, answering nothing more; the client must return
// from each (a loop that cannot end would hang the test here).
void playASecond(MatchClient& client, double from) {
    for (int t = 1; t <= 120; ++t) client.tick(0, from + t / 120.0);
}

void expectEndedWithASentence(const MatchClient& client) {
    EXPECT_EQ(client.phase(), MatchClient::Phase::Ended);
    EXPECT_FALSE(client.endSentence().empty());
}

// The world with every double's bits a subnormal number's: all the numbers
// tiny, the radii among them.
Game allSubnormal() {
    Game world(kBallRadius);
    const double tiny = std::numeric_limits<double>::denorm_min() * 3;
    for (double* number : {&world.pauseTimer, &world.aiDelay, &world.ball.x, &world.ball.y, &world.ball.vx,
                           &world.ball.vy, &world.ball.nextX, &world.ball.nextY, &world.ball.radius,
                           &world.players[0].x, &world.players[0].radius, &world.players[1].x,
                           &world.players[1].radius, &world.net.left, &world.net.right, &world.net.top}) {
        *number = tiny;
    }
    return world;
}

struct HostileWorld {
    const char* name;
    std::function<void(Game&)> change;
};

// Each a world that decodes (every number finite, every flag 0 or 1) but
// that no tick of the game makes.
const HostileWorld kHostileWorlds[] = {
    {"a player of radius 0", [](Game& g) { g.players[1].radius = 0.0; }},
    {"a ball of radius 0", [](Game& g) { g.ball.radius = 0.0; }},
    {"a ball of half a pixel more", [](Game& g) { g.ball.radius = 20.5; }},
    {"a ball wider than the court", [](Game& g) { g.ball.radius = 1e6; }},
    {"every number subnormal", [](Game& g) { g = allSubnormal(); }},
    {"a score one point short of overflowing twice", [](Game& g) { g.players[0].score = INT_MAX - 1; }},
    {"a score past what a match reaches", [](Game& g) { g.players[1].score = (1 << 28) + 1; }},
    {"a player through the wall", [](Game& g) { g.players[0].x = -500.0; }},
    {"a player under the floor", [](Game& g) { g.players[1].y = -1.0; }},
    {"a ball under the floor", [](Game& g) { g.ball.y = -3.0; }},
    {"a ball a light-year to the right", [](Game& g) { g.ball.x = 9.46e15; }},
    {"the net moved", [](Game& g) { g.net.top = 6000.0; }},
    {"play frozen for a year", [](Game& g) { g.pauseTimer = 3.15e7; }},
    {"a ball spinning a million times a tick", [](Game& g) { g.ball.nextSpin = 1e8; }},
    {"a word far off the court", [](Game& g) {
         RandomDraws draws;
         g.words.push_back(HitWord(INT_MAX, -7, draws));
     }},
};

class HostileStart : public ::testing::TestWithParam<HostileWorld> {};

TEST_P(HostileStart, AMatchStartingFromItEndsWithASentence) {
    Game world(kBallRadius);
    GetParam().change(world);
    MatchClient client = askingClient();
    const Bytes start = startMessage(world);
    client.received(start.data(), start.size(), 0.1);
    expectEndedWithASentence(client);
    playASecond(client, 0.1);
}

TEST_P(HostileStart, AResyncToItEndsTheMatchWithASentence) {
    MatchClient client = askingClient();
    const Bytes start = startMessage(Game(kBallRadius));
    client.received(start.data(), start.size(), 0.1);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing);
    playASecond(client, 0.1);
    Game world(kBallRadius);
    GetParam().change(world);
    const Bytes resync = resyncMessage(world, 60);
    client.received(resync.data(), resync.size(), 1.2);
    expectEndedWithASentence(client);
    playASecond(client, 1.2);
}

void PrintTo(const HostileWorld& world, std::ostream* out) { *out << world.name; }

INSTANTIATE_TEST_SUITE_P(Worlds, HostileStart, ::testing::ValuesIn(kHostileWorlds));

struct HostileTicks {
    const char* name;
    std::function<Bytes()> message;
};

// Each message names a tick at or near the end of the 32-bit range.
const HostileTicks kHostileTicks[] = {
    {"a resync to the last tick", [] { return resyncMessage(Game(kBallRadius), UINT32_MAX); }},
    {"a resync past half the range", [] { return resyncMessage(Game(kBallRadius), online::kLastMatchTick + 1); }},
    {"a partner's input at the last tick",
     [] { return inputsMessage(0, UINT32_MAX, 1, UINT32_MAX); }},
    {"a partner now at the last tick", [] { return inputsMessage(0, 0, 0, UINT32_MAX); }},
    {"our inputs acknowledged to the last tick", [] { return inputsMessage(UINT32_MAX, 0, 0, 1); }},
};

class HostileTick : public ::testing::TestWithParam<HostileTicks> {};

TEST_P(HostileTick, EndsTheMatchWithASentenceAndNoTickHangs) {
    MatchClient client = askingClient();
    const Bytes start = startMessage(Game(kBallRadius));
    client.received(start.data(), start.size(), 0.1);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing);
    playASecond(client, 0.1);
    const Bytes message = GetParam().message();
    client.received(message.data(), message.size(), 1.2);
    // The partner's inputs after it, as a server would go on sending them:
    // the checksums they settle must not run round the wrap.
    const Bytes more = inputsMessage(0, 1, 64, 64);
    client.received(more.data(), more.size(), 1.3);
    playASecond(client, 1.3);
    expectEndedWithASentence(client);
}

TEST(HostileTick, AStartAtTheWrapEndsWithASentence) {
    MatchClient client = askingClient();
    const Bytes start = startMessage(Game(kBallRadius), UINT32_MAX - 1, UINT32_MAX);
    client.received(start.data(), start.size(), 0.1);
    expectEndedWithASentence(client);
    playASecond(client, 0.1);
}

// Every tick since a resync's is played again at once: one far back, from a
// world late in a match, would replay up to 2^31 ticks.
TEST(HostileTick, AResyncFarBackEndsWithASentence) {
    MatchClient client = askingClient();
    const std::uint32_t late = online::kLastMatchTick - 200;
    const Bytes start = startMessage(Game(kBallRadius), late, late + 1);
    client.received(start.data(), start.size(), 0.1);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing) << client.endSentence();
    playASecond(client, 0.1);
    const Bytes resync = resyncMessage(Game(kBallRadius), 1);
    client.received(resync.data(), resync.size(), 1.2);
    expectEndedWithASentence(client);
    playASecond(client, 1.2);
}

void PrintTo(const HostileTicks& ticks, std::ostream* out) { *out << ticks.name; }

INSTANTIATE_TEST_SUITE_P(Ticks, HostileTick, ::testing::ValuesIn(kHostileTicks));

// A match as a server runs it, far from the limits, is still played: the
// checks refuse only what a game cannot reach.
TEST(FairServer, AStartLateInALongMatchAndAResyncArePlayed) {
    MatchClient client = askingClient();
    Game world(kBallRadius);
    world.players[0].score = 40000;
    const std::uint32_t hourOfTicks = 120 * 3600;
    const Bytes start = startMessage(world, 100 * hourOfTicks, 100 * hourOfTicks + 1);
    client.received(start.data(), start.size(), 0.1);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing) << client.endSentence();
    const Bytes resync = resyncMessage(world, 100 * hourOfTicks + 30);
    client.received(resync.data(), resync.size(), 0.2);
    playASecond(client, 0.2);
    EXPECT_EQ(client.phase(), MatchClient::Phase::Playing) << client.endSentence();
    EXPECT_EQ(client.session().counts().resyncs, 1u);
}

// --- a server that never answers -------------------------------------------

TEST(Handshake, ALinkThatNeverOpensEndsAfterTheTimeLimit) {
    MatchClient client(MatchClient::Request::QuickMatch);
    client.tick(0, 5.0);
    client.tick(0, 5.0 + online::kAnswerSeconds - 0.01);
    EXPECT_EQ(client.phase(), MatchClient::Phase::Connecting);
    client.tick(0, 5.0 + online::kAnswerSeconds + 0.01);
    expectEndedWithASentence(client);
}

TEST(Handshake, ARequestNeverAnsweredEndsAfterTheTimeLimit) {
    MatchClient client = askingClient();
    client.tick(0, online::kAnswerSeconds - 0.01);
    EXPECT_EQ(client.phase(), MatchClient::Phase::Asking);
    client.tick(0, online::kAnswerSeconds + 0.01);
    expectEndedWithASentence(client);
    EXPECT_NE(client.endSentence().find("did not answer"), std::string::npos) << client.endSentence();
}

// Waiting for a partner is no handshake: a room may stay open for minutes.
TEST(Handshake, ARoomWaitingForAPartnerHasNoTimeLimit) {
    MatchClient client = askingClient();
    Bytes waiting;
    online::encodeWaiting(waiting);
    client.received(waiting.data(), waiting.size(), 1.0);
    client.tick(0, 600.0);
    EXPECT_EQ(client.phase(), MatchClient::Phase::Waiting);
}

// --- a refusal's words -------------------------------------------------------

TEST(Refusal, ControlCharactersNeverReachTheSentence) {
    const char text[] = "\x1b[2J\x1b]0;owned\x07no\r\nroom\x9b for \xc2\x9byou\xe2\x80\xae";
    MatchClient client = askingClient();
    Bytes refused;
    online::encodeRefused(online::RefusalReason::RoomFull, text, refused);
    client.received(refused.data(), refused.size(), 0.5);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Ended);
    EXPECT_EQ(client.endSentence(), "[2J]0;ownedno  room for you");
}

struct RefusalCase {
    const char* name;
    std::string text;
    std::string shown;
};

const RefusalCase kRefusals[] = {
    {"a plain sentence", "the room is full", "the room is full"},
    {"letters of other scripts kept whole", "la salle est pleine \xc3\xa9t\xc3\xa9 \xe2\x9c\x93",
     "la salle est pleine \xc3\xa9t\xc3\xa9 \xe2\x9c\x93"},
    {"an escape sequence's ESC dropped", "\x1b[31mred", "[31mred"},
    {"DEL and a C1 control dropped", "a\x7f" "b\xc2\x85" "c", "abc"},
    {"line breaks and tabs become spaces", "one\ntwo\tthree", "one two three"},
    {"text direction turned back dropped", "\xe2\x80\xae" "desrever", "desrever"},
    {"a stray byte dropped", "bad\xff" "byte", "badbyte"},
    {"an overlong slash dropped", "a\xc0\xaf" "b", "ab"},
    {"a surrogate dropped", "a\xed\xa0\x80" "b", "ab"},
    {"a character cut short at the end dropped", "end\xe2\x80", "end"},
    {"spaces at the ends trimmed", "  \n room \t", "room"},
    {"nothing but controls", "\x1b\x07\x08", "the server turned the request down"},
    {"empty", "", "the server turned the request down"},
    {"255 letters cut", std::string(255, 'x'), std::string(online::kMostRefusalCharacters, 'x') + "..."},
};

TEST(Refusal, TheTextIsShownAsOneCleanLineOfSaneLength) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
        EXPECT_EQ(online::refusalSentence(bytes, c.text.size()), c.shown);
    }
    // 120 two-byte letters: 100 of them kept, whole, then the mark of the cut.
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "\xc3\xa9";
    const std::string shown =
        online::refusalSentence(reinterpret_cast<const std::uint8_t*>(accents.data()), accents.size());
    EXPECT_EQ(shown, accents.substr(0, 2 * online::kMostRefusalCharacters) + "...");
}

}  // namespace
