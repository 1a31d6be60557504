// A server that falls silent mid-match: the client ends the match with a
// sentence once nothing has come for the limit, and a server that keeps
// answering, however slowly the match goes, never trips it. The limit is real
// seconds on a clock run faster or slower than real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "online/match_client.h"
#include "online/protocol.h"
#include "world/game.h"
#include "world/snapshot.h"

using online::MatchClient;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double kBallRadius = 20.0;  // the shipped ball's
constexpr double kStartedAt = 2.0;    // when the match starts, in real seconds

// A client whose clock runs `speed` times real time, in a new match that
// started at kStartedAt.
MatchClient playingClient(double speed) {
    MatchClient client(MatchClient::Request::OpenRoom);
    client.setClockSpeed(speed);
    client.connected(0.0);
    const Bytes state = encodeSnapshot(Game(kBallRadius));
    online::MatchStart start;
    start.state = {state.data(), state.size()};
    Bytes message;
    online::encodeMatchStart(start, message);
    client.received(message.data(), message.size(), kStartedAt * speed);
    return client;
}

void pong(MatchClient& client, double now) {
    Bytes message;
    online::encodePong(0, message);
    client.received(message.data(), message.size(), now);
}

struct Silence {
    const char* what;
    double speed;      // the client's clock, in real time
    double lastHeard;  // real seconds after the start; negative: nothing since the start
    double now;        // real seconds after the start
    bool ends;
};

void PrintTo(const Silence& row, std::ostream* out) { *out << row.what; }

class SilentServer : public ::testing::TestWithParam<Silence> {};

TEST_P(SilentServer, EndsTheMatchOnlyPastTheLimit) {
    const Silence& row = GetParam();
    MatchClient client = playingClient(row.speed);
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing);
    // The client is handed its own clock's time, as its hosts do.
    if (row.lastHeard >= 0.0) pong(client, (kStartedAt + row.lastHeard) * row.speed);
    client.tick(0, (kStartedAt + row.now) * row.speed);
    EXPECT_EQ(client.phase() == MatchClient::Phase::Ended, row.ends) << row.what;
    if (row.ends) {
        EXPECT_NE(client.endSentence().find("has not answered for 10 seconds"), std::string::npos)
            << client.endSentence();
    }
}

constexpr double kLimit = online::kSilentServerSeconds;

INSTANTIATE_TEST_SUITE_P(
    Rows, SilentServer,
    ::testing::Values(Silence{"nothing since the start, just within the limit", 1.0, -1.0, kLimit - 0.01, false},
                      Silence{"nothing since the start, just past the limit", 1.0, -1.0, kLimit + 0.01, true},
                      Silence{"a pong late in the match restarts the count", 1.0, 50.0, 50.0 + kLimit - 0.01, false},
                      Silence{"then silence past the limit", 1.0, 50.0, 50.0 + kLimit + 0.01, true},
                      // A busy machine stalls a fast match's server for seconds.
                      Silence{"four times as fast: 5 real seconds (20 of its own) is no end", 4.0, -1.0, 5.0, false},
                      Silence{"four times as fast: just within the limit", 4.0, -1.0, kLimit - 0.01, false},
                      Silence{"four times as fast: just past the limit", 4.0, -1.0, kLimit + 0.01, true},
                      Silence{"four times as fast: a pong restarts the count", 4.0, 50.0, 50.0 + kLimit - 0.01,
                              false},
                      Silence{"four times as fast: then silence past the limit", 4.0, 50.0, 50.0 + kLimit + 0.01,
                              true},
                      Silence{"half as fast: just past the limit", 0.5, -1.0, kLimit + 0.01, true}));

}  // namespace
