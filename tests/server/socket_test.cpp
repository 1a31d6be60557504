// The server on a real port of 127.0.0.1, run inside the test and polled on
// its thread beside its players' links: matches over WebSockets, and hostile
// clients that must be refused, each counted, while a match plays on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>

#include <boost/asio.hpp>

#include "net/client_link.h"
#include "online/protocol.h"
#include "exposition_parser.h"
#include "relay_process.h"
#include "server/game_world.h"
#include "server/input_chain_world.h"
#include "scripted_player.h"
#include "server/server.h"

using online::RefusalReason;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double kLongestWait = 20.0;  // seconds of wall time, for any one wait

// Sends `request` on a new connection to `server` and reads until the server
// closes it, running `poll` meanwhile; what it read.
std::string exchange(Server& server, const std::function<void()>& poll, const std::string& request) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket raw(context);
    raw.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    boost::asio::write(raw, boost::asio::buffer(request));
    raw.non_blocking(true);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
    while (std::chrono::steady_clock::now() < deadline) {
        char chunk[4096];
        boost::system::error_code error;
        const std::size_t got = raw.read_some(boost::asio::buffer(chunk), error);
        answer.append(chunk, got);
        if (error && error != boost::asio::error::would_block) break;
        poll();
    }
    return answer;
}

// The players tick at `speed` times the real rate, and the server allows
// them as many messages a second more and runs its matches' clocks as fast.
class SocketTest : public ::testing::Test {
protected:
    static ServerOptions options(double speed, std::size_t connectionsPerAddress) {
        ServerOptions options;
        options.port = 0;
        options.limits.connectionsPerAddress = connectionsPerAddress;
        options.limits.runFaster(speed);
        // The players and the server share this one thread, on a machine
        // that may be busy: a player is not taken for gone after a pause of
        // the test's own (the hall's tests hold the second's rule).
        options.limits.silentInMatch = 5.0;
        return options;
    }
    // Every test client comes from 127.0.0.1: the limit per address is
    // raised for all the tests but the one of that limit.
    explicit SocketTest(double speed = 1.0, std::size_t connectionsPerAddress = 200,
                        MatchWorldMaker makeWorld = [] { return std::make_unique<InputChainWorld>(); })
        : speed(speed), server(options(speed, connectionsPerAddress), std::move(makeWorld)) {
        std::string problem;
        started = server.start(problem);
        EXPECT_TRUE(started) << problem;
    }

    void pollAll() {
        server.pollOnce();
        loop.poll();
    }

    // Polls until `done` holds; false after kLongestWait.
    bool pollUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollAll();
        }
        return true;
    }

    // Polls until `done` holds; false after kLongestWait in which `progress`
    // did not grow: a busy machine slows a long match but does not fail it.
    bool pollWhileProgressing(const std::function<bool()>& done, const std::function<std::uint64_t()>& progress) {
        const auto wait = std::chrono::duration<double>(kLongestWait);
        auto deadline = std::chrono::steady_clock::now() + wait;
        std::uint64_t reached = progress();
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (progress() > reached) {
                reached = progress();
                deadline = now + wait;
            }
            if (now > deadline) return false;
            pollAll();
        }
        return true;
    }

    // Plays the players to `ticks`, each on its own clock at `speed` times
    // 120 ticks a second (one that its window holds back catches up).
    bool playTo(std::initializer_list<ScriptedPlayer*> players, std::uint32_t ticks) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint32_t> from;
        std::vector<std::uint32_t> lastSent(players.size(), 0);
        for (ScriptedPlayer* player : players) from.push_back(player->ownTick());
        const auto played = [&] {
            std::uint64_t sum = 0;
            for (ScriptedPlayer* player : players) sum += player->world.tick;
            return sum;
        };
        return pollWhileProgressing([&] {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto due = static_cast<std::uint32_t>(seconds * 120 * speed);
            bool done = true;
            std::size_t i = 0;
            for (ScriptedPlayer* player : players) {
                player->step(std::min(ticks, from[i] + due));
                // Past its last tick a player still sends at the game's pace,
                // as a game does whatever happens: its partner's acks come
                // back with them.
                if (player->ownTick() == ticks && due >= lastSent[i] + 2) {
                    player->sendInputs();
                    lastSent[i] = due;
                }
                ++i;
                if (player->refused) return true;
                done = done && player->world.tick >= ticks;
            }
            return done;
        }, played);
    }
    bool playTo(ScriptedPlayer& a, ScriptedPlayer& b, std::uint32_t ticks) { return playTo({&a, &b}, ticks); }

    std::uint64_t refusals(RefusalReason reason) const {
        return server.counters().refusals[static_cast<int>(reason)];
    }

    // GET /metrics, read to its end while the server runs; its text read
    // line by line, and the test failed on a line that is not the format.
    Exposition scrape() {
        const std::string answer = exchange(server, [this] { pollAll(); },
                                            "GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
        EXPECT_NE(answer.find("\r\nContent-Type: text/plain; version=0.0.4\r\n"), std::string::npos) << answer.substr(0, 200);
        const auto body = answer.find("\r\n\r\n");
        Exposition read = readExposition(body == std::string::npos ? "" : answer.substr(body + 4));
        EXPECT_EQ(read.problem, "");
        return read;
    }

    double speed;
    Server server;
    bool started = false;
    LinkLoop loop;
};

class FastSocketTest : public SocketTest {
protected:
    FastSocketTest() : SocketTest(8.0) {}
};

// The referee plays the game itself, as volley-server's does.
class GameRefereeSocketTest : public SocketTest {
protected:
    GameRefereeSocketTest() : SocketTest(8.0, 200, [] { return std::make_unique<GameWorld>(20.0); }) {}
};

// Players four times faster than real time, each behind its own relay whose
// delays are divided by four: in ticks, a 100 ms round trip on average
// (0 to 50 ms each way through each relay) with a burst held 300 ms now
// and then.
class RelayedSocketTest : public SocketTest {
protected:
    RelayedSocketTest() : SocketTest(4.0) {}
    static std::vector<std::string> relayArguments(int seed) {
        return {"--delay-min", "0", "--delay-max", "50", "--burst-every", "3", "--burst", "300",
                "--speed", "4", "--seed", std::to_string(seed)};
    }
};

// A WebSocket that sends what it is told and waits to be closed.
struct Probe {
    Probe(LinkLoop& loop, std::uint16_t port) : link(loop) { link.connect("127.0.0.1", port); }
    ClientLink link;
};

}  // namespace

// Against the game as referee, the scripted players play the game too, from
// the state the match starts with, and send its checksums: all agree.
TEST_F(GameRefereeSocketTest, ScriptedPlayersPlayTheRefereesGameAndAgreeWithIt) {
    ASSERT_TRUE(started);
    ScriptedPlayer left(loop, server.port(), 3), right(loop, server.port(), 4);
    left.quickMatch();
    right.quickMatch();
    const std::uint32_t ticks = 1200;
    ASSERT_TRUE(playTo(left, right, ticks)) << "stuck at " << left.world.tick << " and " << right.world.tick;
    ASSERT_FALSE(left.refused || right.refused);
    ASSERT_TRUE(left.game && right.game) << "the match started from a game's state";
    EXPECT_EQ(left.game->checksum(), right.game->checksum());
    ASSERT_TRUE(pollUntil([&] { return server.counters().checksumsCompared == 2 * ticks / 120; }))
        << server.counters().checksumsCompared;
    EXPECT_EQ(server.counters().resyncs, 0u);
    EXPECT_EQ(left.resyncs + right.resyncs, 0);
}

TEST_F(FastSocketTest, TwoPlayersPlayAQuickMatchAndAgreeWithTheReferee) {
    ASSERT_TRUE(started);
    ScriptedPlayer left(loop, server.port(), 1), right(loop, server.port(), 2);
    left.quickMatch();
    right.quickMatch();
    const std::uint32_t ticks = 2400;  // 20 seconds of game time
    ASSERT_TRUE(playTo(left, right, ticks)) << "stuck at " << left.world.tick << " and " << right.world.tick;
    ASSERT_FALSE(left.refused || right.refused);
    EXPECT_EQ(left.side, online::Side::Left);
    EXPECT_EQ(right.side, online::Side::Right);
    EXPECT_EQ(left.world.checksum(), right.world.checksum());
    // Both sent a checksum at every 120th tick; the referee compared each.
    ASSERT_TRUE(pollUntil([&] { return server.counters().checksumsCompared == 2 * ticks / 120; }))
        << server.counters().checksumsCompared;
    EXPECT_EQ(server.counters().resyncs, 0u);
    EXPECT_EQ(left.resyncs + right.resyncs, 0);
    EXPECT_EQ(server.counters().totalRefusals(), 0u);
    // Time in the server was measured for every message sent.
    EXPECT_GT(server.dwellTimes().count, 0u);
    EXPECT_LE(server.dwellTimes().count, server.counters().messagesOut);
}

TEST_F(RelayedSocketTest, PlayersBehindDelayingRelaysAgreeWithTheReferee) {
    ASSERT_TRUE(started);
    RelayProcess leftRelay(server.port(), relayArguments(1)), rightRelay(server.port(), relayArguments(2));
    ASSERT_NE(leftRelay.port(), 0) << "the relay did not start";
    ASSERT_NE(rightRelay.port(), 0) << "the relay did not start";
    ScriptedPlayer left(loop, leftRelay.port(), 21), right(loop, rightRelay.port(), 22);
    left.openRoom();
    ASSERT_TRUE(pollUntil([&] { left.step(0); return left.code[0] != 0; }));
    right.join(left.code);
    ASSERT_TRUE(pollUntil([&] { right.step(0); left.step(0); return left.started && right.started; }));
    const std::uint32_t ticks = 3600;  // 30 seconds of game time, 7.5 of wall time
    ASSERT_TRUE(playTo(left, right, ticks)) << left.world.tick << " " << right.world.tick;
    ASSERT_FALSE(left.refused || right.refused) << static_cast<int>(left.refusal) << static_cast<int>(right.refusal);
    EXPECT_EQ(left.world.checksum(), right.world.checksum());
    ASSERT_TRUE(pollUntil([&] { return server.counters().checksumsCompared == 2 * ticks / 120; }));
    EXPECT_EQ(server.counters().resyncs, 0u);
    EXPECT_EQ(server.counters().playersGone, 0u);
}

TEST_F(FastSocketTest, APlayerWhoDropsIsPlayedAwayAndComesBack) {
    ASSERT_TRUE(started);
    ScriptedPlayer left(loop, server.port(), 3), right(loop, server.port(), 4);
    left.openRoom();
    ASSERT_TRUE(pollUntil([&] { left.step(0); return left.code[0] != 0; }));
    right.join(left.code);
    ASSERT_TRUE(playTo(left, right, 600));

    left.link.close();
    ASSERT_TRUE(pollUntil([&] { right.step(0); return right.partnerGone; }));
    // The right side plays on alone: the away ticks keep coming ahead of it.
    ASSERT_TRUE(playTo({&right}, 1200)) << right.world.tick;
    ASSERT_FALSE(right.refused);
    for (std::uint32_t tick = 601; tick <= 1200; ++tick) {
        ASSERT_EQ(right.theirs[tick - 1 - right.logStart], online::input::kAway) << tick;
    }

    // Someone with the room's code alone does not take the side.
    ScriptedPlayer stranger(loop, server.port(), 8);
    stranger.join(left.code);
    ASSERT_TRUE(pollUntil([&] { stranger.step(0); right.step(0); return stranger.refused; }));
    EXPECT_EQ(stranger.refusal, RefusalReason::NoSuchRoom);
    EXPECT_FALSE(stranger.started);

    ScriptedPlayer back(loop, server.port(), 5);
    back.comeBack(left.code, left.token);
    ASSERT_TRUE(pollUntil([&] { back.step(0); return back.started; }));

    ASSERT_TRUE(playTo(back, right, 2400)) << back.world.tick << " " << right.world.tick;
    ASSERT_FALSE(back.refused) << "refused for " << static_cast<int>(back.refusal);
    ASSERT_FALSE(right.refused) << "refused for " << static_cast<int>(right.refusal);
    EXPECT_EQ(back.side, online::Side::Left);
    EXPECT_EQ(right.partnerBacks, 1);
    EXPECT_FALSE(right.partnerGone);
    EXPECT_EQ(back.world.checksum(), right.world.checksum());
    ASSERT_TRUE(pollUntil([&] { return server.counters().checksumsCompared >= 2 * 10 + 1 * 5 + 2 * 5; }));
    EXPECT_EQ(server.counters().resyncs, 0u);
    EXPECT_EQ(server.counters().playersGone, 1u);
    EXPECT_EQ(server.counters().playersBack, 1u);
}

TEST_F(SocketTest, HostileClientsAreRefusedAndCountedWhileAMatchPlaysOn) {
    ASSERT_TRUE(started);
    ScriptedPlayer left(loop, server.port(), 6), right(loop, server.port(), 7);
    left.quickMatch();
    right.quickMatch();
    ASSERT_TRUE(playTo(left, right, 240));

    std::mt19937 random(8);
    std::vector<std::unique_ptr<Probe>> probes;
    auto probe = [&](const std::vector<Bytes>& messages) {
        probes.push_back(std::make_unique<Probe>(loop, server.port()));
        for (const Bytes& message : messages) probes.back()->link.send(message);
    };
    // Random bytes that name no message a player sends.
    for (int i = 0; i < 20; ++i) {
        Bytes bytes(1 + random() % 70);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        bytes[0] = static_cast<std::uint8_t>(8 + random() % 200);
        probe({bytes});
    }
    // A message longer than any a player sends, and one longer than the
    // WebSocket layer reads at all.
    probe({Bytes(online::kMaxPlayerMessageBytes + 1, 6)});
    probe({Bytes(kLongestFrameRead + 1000, 6)});
    // A flood of pings: twice what may come at once.
    Bytes ping;
    online::encodePing(9, ping);
    probe(std::vector<Bytes>(static_cast<std::size_t>(2 * options(speed, 1).limits.messagesAtOnce()), ping));
    // Inputs with no match, and a checksum out of turn.
    Bytes bytes;
    online::Inputs inputs;
    inputs.first = 1;
    inputs.count = 1;
    inputs.current = 1;
    online::encodeInputs(inputs, bytes);
    probe({bytes});
    // Raw bytes that are no HTTP request at all.
    boost::asio::io_context rawContext;
    boost::asio::ip::tcp::socket raw(rawContext);
    raw.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    Bytes garbage(3000);
    for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
    garbage[0] = 0;
    boost::asio::write(raw, boost::asio::buffer(garbage));

    // A second match whose players cheat: one sends ticks far ahead of its
    // partner, the other rewrites a tick it sent.
    ScriptedPlayer ahead(loop, server.port(), 10), rewriter(loop, server.port(), 11);
    ahead.openRoom();
    ASSERT_TRUE(pollUntil([&] { ahead.step(0); return ahead.code[0] != 0; }));
    rewriter.join(ahead.code);
    ASSERT_TRUE(playTo(ahead, rewriter, 60));
    online::Inputs cheat;
    cheat.ack = 60;
    cheat.first = 61;
    cheat.count = 1;
    cheat.current = 60 + 400;
    online::encodeInputs(cheat, bytes);
    ahead.link.send(bytes);
    cheat.first = 59;
    cheat.count = 2;
    cheat.bytes[0] = static_cast<std::uint8_t>(rewriter.mine[58] ^ online::input::kJump);
    cheat.current = 60;
    online::encodeInputs(cheat, bytes);
    rewriter.link.send(bytes);

    // Meanwhile the first match goes on to its end.
    ASSERT_TRUE(playTo(left, right, 1200));
    ASSERT_TRUE(pollUntil([&] {
        ahead.step(0);
        rewriter.step(0);
        for (const auto& one : probes) {
            if (one->link.state() != ClientLink::State::Closed) return false;
        }
        return ahead.refused && rewriter.refused;
    }));
    // The raw connection is answered 400 and closed, whenever the server gets to it.
    raw.non_blocking(true);
    std::string answer;
    ASSERT_TRUE(pollUntil([&] {
        char chunk[512];
        boost::system::error_code error;
        const std::size_t got = raw.read_some(boost::asio::buffer(chunk), error);
        answer.append(chunk, got);
        return error && error != boost::asio::error::would_block;
    }));
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;

    EXPECT_FALSE(left.refused || right.refused)
        << "refused for " << static_cast<int>(left.refused ? left.refusal : right.refusal);
    EXPECT_EQ(left.world.checksum(), right.world.checksum());
    EXPECT_EQ(server.counters().resyncs, 0u);
    EXPECT_EQ(refusals(RefusalReason::Malformed), 20u);
    EXPECT_EQ(refusals(RefusalReason::MessageTooLong), 2u);
    EXPECT_EQ(server.counters().oversizedFrames, 1u);
    EXPECT_EQ(refusals(RefusalReason::TooManyMessages), 1u);
    EXPECT_EQ(refusals(RefusalReason::OutOfTurn), 3u);
    EXPECT_EQ(server.counters().badHttp, 1u);
    EXPECT_EQ(ahead.refusal, RefusalReason::OutOfTurn);
    EXPECT_EQ(rewriter.refusal, RefusalReason::OutOfTurn);

    // And the server still opens rooms.
    ScriptedPlayer late(loop, server.port(), 12);
    late.openRoom();
    EXPECT_TRUE(pollUntil([&] { late.step(0); return late.code[0] != 0; }));
}

class CrowdedSocketTest : public SocketTest {
protected:
    CrowdedSocketTest() : SocketTest(1.0, 2) {}
};

// The refusal comes through the WebSocket, before the close: a player turned
// away at the door learns why.
TEST_F(CrowdedSocketTest, AConnectionPastTheLimitPerAddressIsToldWhy) {
    ASSERT_TRUE(started);
    ScriptedPlayer first(loop, server.port(), 31), second(loop, server.port(), 32);
    first.openRoom();
    ASSERT_TRUE(pollUntil([&] { first.step(0); return first.code[0] != 0; }));
    ScriptedPlayer third(loop, server.port(), 33);
    ASSERT_TRUE(pollUntil([&] {
        third.step(0);
        return third.link.state() == ClientLink::State::Closed;
    }));
    EXPECT_TRUE(third.refused);
    EXPECT_EQ(third.refusal, RefusalReason::TooManyConnections);
    EXPECT_EQ(refusals(RefusalReason::TooManyConnections), 1u);
    // The two within the limit play.
    second.join(first.code);
    EXPECT_TRUE(playTo(first, second, 120));
    EXPECT_FALSE(first.refused || second.refused);
}

TEST_F(SocketTest, StoppingRefusesEveryPlayer) {
    ASSERT_TRUE(started);
    ScriptedPlayer waiting(loop, server.port(), 13);
    waiting.quickMatch();
    ASSERT_TRUE(pollUntil([&] { waiting.step(0); return waiting.code[0] != 0; }));
    server.stop();
    ASSERT_TRUE(pollUntil([&] {
        waiting.step(0);
        return waiting.link.state() == ClientLink::State::Closed;
    }));
    EXPECT_TRUE(waiting.refused);
    EXPECT_EQ(waiting.refusal, RefusalReason::ShuttingDown);
}

// The counters move while two scripted players play, the gauges show their
// room, and each message sent is in the histogram of its time.
TEST_F(FastSocketTest, MetricsShowAMatchAsItPlays) {
    ASSERT_TRUE(started);
    const Exposition before = scrape();
    EXPECT_EQ(before.samples.at("volley_rooms"), 0.0);
    EXPECT_EQ(before.samples.at("volley_messages_in_total"), 0.0);
    EXPECT_EQ(before.samples.at("volley_message_seconds_count"), 0.0);

    ScriptedPlayer left(loop, server.port(), 41), right(loop, server.port(), 42);
    left.quickMatch();
    right.quickMatch();
    ASSERT_TRUE(playTo(left, right, 240));
    const Exposition during = scrape();
    EXPECT_EQ(during.samples.at("volley_quick_matches_total"), 1.0);
    EXPECT_EQ(during.samples.at("volley_matches_started_total"), 1.0);
    EXPECT_EQ(during.samples.at("volley_connections_total"), 2.0);
    EXPECT_EQ(during.samples.at("volley_rooms"), 1.0);
    EXPECT_EQ(during.samples.at("volley_rooms_playing"), 1.0);
    EXPECT_EQ(during.samples.at("volley_rooms_by_phase{phase=\"playing\"}"), 1.0);
    EXPECT_EQ(during.samples.at("volley_players"), 2.0);
    EXPECT_EQ(during.samples.at("volley_players_in_rooms"), 2.0);
    // The two players' and the scrape's own.
    EXPECT_EQ(during.samples.at("volley_open_connections"), 3.0);
    EXPECT_GE(during.samples.at("volley_inputs_confirmed_total"), 2.0 * 200);
    EXPECT_GT(during.samples.at("volley_message_seconds_count"), 0.0);
    // A scrape is no file asked for.
    EXPECT_EQ(during.samples.at("volley_http_requests_total"), 0.0);

    ASSERT_TRUE(playTo(left, right, 720));
    const Exposition after = scrape();
    for (const char* counter : {"volley_messages_in_total", "volley_messages_out_total", "volley_inputs_confirmed_total",
                                "volley_checksums_compared_total", "volley_message_seconds_count"}) {
        EXPECT_GT(after.samples.at(counter), during.samples.at(counter)) << counter;
    }
    EXPECT_GE(after.samples.at("volley_message_seconds_sum"), during.samples.at("volley_message_seconds_sum"));
    EXPECT_LE(after.samples.at("volley_message_seconds_count"), static_cast<double>(server.dwellTimes().count));
    EXPECT_LE(after.samples.at("volley_message_seconds_count"), after.samples.at("volley_messages_out_total"));
    EXPECT_EQ(after.samples.at("volley_resyncs_total"), 0.0);

    // One player gone: its room is one the computer plays a side of.
    left.link.close();
    ASSERT_TRUE(pollUntil([&] { right.step(0); return right.partnerGone; }));
    const Exposition gone = scrape();
    EXPECT_EQ(gone.samples.at("volley_rooms_by_phase{phase=\"partner-away\"}"), 1.0);
    EXPECT_EQ(gone.samples.at("volley_rooms_by_phase{phase=\"playing\"}"), 0.0);
    EXPECT_EQ(gone.samples.at("volley_players"), 1.0);
}

// Behind a front, players from 127.0.0.1 count by the address it forwards,
// one connection per address here; not behind one, the header counts for
// nothing. Each row opens its WebSockets on a server of its own.
TEST(ForwardedSocketTest, TheLimitPerAddressCountsTheForwardedAddress) {
    struct Case {
        const char* name;
        bool behindProxy;
        std::vector<const char*> headers;  // nullptr: no header
        std::uint64_t refused;
    };
    const Case cases[] = {
        {"addresses of their own", true, {"203.0.113.5", "203.0.113.6", "2001:db8::1", "198.51.100.1, 203.0.113.7"}, 0},
        {"the same last address", true, {"203.0.113.5", "198.51.100.1, 203.0.113.5"}, 1},
        {"one IPv6 /64", true, {"2001:db8::1", "2001:db8::2"}, 1},
        {"garbage and nothing: the front's own", true, {"garbage", "", nullptr}, 2},
        {"not behind a front", false, {"203.0.113.5", "203.0.113.6"}, 1},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        options.port = 0;
        options.behindProxy = c.behindProxy;
        options.limits.connectionsPerAddress = 1;
        Server server(options, [] { return std::make_unique<InputChainWorld>(); });
        std::string problem;
        ASSERT_TRUE(server.start(problem)) << problem;
        boost::asio::io_context context;
        std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> sockets;
        for (const char* header : c.headers) {
            sockets.push_back(std::make_unique<boost::asio::ip::tcp::socket>(context));
            sockets.back()->connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
            std::string request =
                "GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
            if (header) request += std::string("X-Forwarded-For: ") + header + "\r\n";
            boost::asio::write(*sockets.back(), boost::asio::buffer(request + "\r\n"));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
        while (server.counters().connections < c.headers.size() && std::chrono::steady_clock::now() < deadline) {
            server.pollOnce();
        }
        EXPECT_EQ(server.counters().connections, c.headers.size()) << c.name;
        EXPECT_EQ(server.counters().refusals[static_cast<int>(RefusalReason::TooManyConnections)], c.refused) << c.name;
    }
}

// Behind a front, what it forwards is the public's: /metrics is for a
// scraper on the server's own port, not for them.
TEST(ForwardedSocketTest, MetricsAreNotForwardedToThePublic) {
    struct Case {
        bool behindProxy;
        const char* header;  // nullptr: none
        const char* status;
    };
    const Case cases[] = {
        {true, nullptr, "HTTP/1.1 200"},
        {true, "203.0.113.5", "HTTP/1.1 404"},
        {false, "203.0.113.5", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        options.port = 0;
        options.behindProxy = c.behindProxy;
        Server server(options, [] { return std::make_unique<InputChainWorld>(); });
        std::string problem;
        ASSERT_TRUE(server.start(problem)) << problem;
        std::string request = "GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n";
        if (c.header) request += std::string("X-Forwarded-For: ") + c.header + "\r\n";
        const std::string answer = exchange(server, [&server] { server.pollOnce(); }, request + "\r\n");
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << (c.header ? c.header : "no header") << ": " << answer.substr(0, 80);
    }
}
