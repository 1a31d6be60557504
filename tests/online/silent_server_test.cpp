// A server that falls silent mid-match: the client ends the match with a
// sentence once nothing has come for the limit, and a server that keeps
// answering, however slowly the match goes, never trips it.
#include <gtest/gtest.h>

#include <cstdint>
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
constexpr double kStartedAt = 2.0;    // when the match starts, in the client's seconds

// A client in a new match that started at kStartedAt.
MatchClient playingClient() {
    MatchClient client(MatchClient::Request::OpenRoom);
    client.connected(0.0);
    const Bytes state = encodeSnapshot(Game(kBallRadius));
    online::MatchStart start;
    start.state = {state.data(), state.size()};
    Bytes message;
    online::encodeMatchStart(start, message);
    client.received(message.data(), message.size(), kStartedAt);
    return client;
}

void pong(MatchClient& client, double now) {
    Bytes message;
    online::encodePong(0, message);
    client.received(message.data(), message.size(), now);
}

struct Silence {
    const char* what;
    double lastHeard;  // seconds after the start; negative: nothing since the start
    double now;        // seconds after the start
    bool ends;
};

class SilentServer : public ::testing::TestWithParam<Silence> {};

TEST_P(SilentServer, EndsTheMatchOnlyPastTheLimit) {
    const Silence& row = GetParam();
    MatchClient client = playingClient();
    ASSERT_EQ(client.phase(), MatchClient::Phase::Playing);
    if (row.lastHeard >= 0.0) pong(client, kStartedAt + row.lastHeard);
    client.tick(0, kStartedAt + row.now);
    EXPECT_EQ(client.phase() == MatchClient::Phase::Ended, row.ends) << row.what;
    if (row.ends) {
        EXPECT_NE(client.endSentence().find("has not answered for 10 seconds"), std::string::npos)
            << client.endSentence();
    }
}

constexpr double kLimit = online::kSilentServerSeconds;

INSTANTIATE_TEST_SUITE_P(
    Rows, SilentServer,
    ::testing::Values(Silence{"nothing since the start, just within the limit", -1.0, kLimit - 0.01, false},
                      Silence{"nothing since the start, just past the limit", -1.0, kLimit + 0.01, true},
                      Silence{"a pong late in the match restarts the count", 50.0, 50.0 + kLimit - 0.01, false},
                      Silence{"then silence past the limit", 50.0, 50.0 + kLimit + 0.01, true}));

}  // namespace
