// volley-hostile-server: a match server that lies, for the tests of the
// players' end. It listens on a free port of 127.0.0.1 and prints "port P",
// accepts one player, answers its request as volley-server does (the
// protocol's own encoder makes every message, a lie is then put into it or
// the bytes broken), does what one case of its table says, and ends within
// its bound whatever the player does.
//   volley-hostile-server CASE [--seconds S]    (S: 1 to 600, 60 unless told)
//   volley-hostile-server --list                (each case: its name and what it sends)
// A case that plays on answers the player as a partner standing still would
// (its inputs acknowledged, a still partner's confirmed), then closes the
// WebSocket as a server does: the player ends either way, with a sentence.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "online/protocol.h"
#include "world/game.h"
#include "world/snapshot.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;

const char* const kProgram = "volley-hostile-server";
constexpr std::uint32_t kLastTick = std::numeric_limits<std::uint32_t>::max();
// The shipped ball's radius: the state a real server sends for a new match.
constexpr double kBallRadius = 20.0;
// How long a partner plays before its lie, and after it before the server
// closes: long enough for a few checksums' worth of messages each way.
constexpr double kPlayFirst = 1.0;
constexpr double kPlayOn = 2.0;
// Long enough for the computer to win a second point from a player who
// holds no key.
constexpr double kSecondPoint = 15.0;
// The room this server opens; a joiner may name any code.
const online::RoomCode kCode{'H', 'S', 'T', 'K', 'S', 'R', 'V'};

class HostileServer;

// What the server does once the player has asked for a room: steps at set
// times (seconds after the request), each given the server.
struct Step {
    double at;
    std::function<void(HostileServer&)> act;
};

struct Case {
    const char* name;
    const char* sends;
    // Accepts the TCP connection and never answers the WebSocket upgrade.
    bool noUpgrade = false;
    std::function<std::vector<Step>()> plan;
};

class HostileServer {
public:
    HostileServer(const Case& chosen, double seconds)
        : chosen(chosen), bound(seconds), acceptor(io), timer(io) {}

    int run() {
        beast::error_code error;
        acceptor.open(tcp::v4(), error);
        if (!error) acceptor.bind({asio::ip::make_address_v4("127.0.0.1"), 0}, error);
        if (!error) acceptor.listen(1, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot listen on 127.0.0.1: %s\n", kProgram, error.message().c_str());
            return 1;
        }
        std::printf("port %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
        std::fflush(stdout);
        acceptor.async_accept([this](beast::error_code failed, tcp::socket socket) { accepted(failed, std::move(socket)); });
        io.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(bound)));
        say(io.stopped() ? "done" : "bound reached");
        return 0;
    }

    // The steps' means.
    void send(Bytes message) {
        if (silent || closing || !ws) return;
        outbox.push_back(std::move(message));
        if (outbox.size() == 1) writeNext();
    }
    void startMatch(const Game& state, std::uint32_t stateTick, std::uint32_t resumeTick) {
        const Bytes bytes = encodeSnapshot(state);
        online::MatchStart start;
        start.side = side;
        start.stateTick = stateTick;
        start.resumeTick = resumeTick;
        start.state = {bytes.data(), bytes.size()};
        Bytes message;
        online::encodeMatchStart(start, message);
        send(std::move(message));
        partnerNext = stateTick + 1;
        partnering = true;
    }
    void resync(const Game& state, std::uint32_t tick) {
        const Bytes bytes = encodeSnapshot(state);
        Bytes message;
        online::encodeResync({tick, {bytes.data(), bytes.size()}}, message);
        send(std::move(message));
        partnerNext = tick + 1;
    }
    // Nothing more goes out, and what comes in is read and let be.
    void fallSilent() { silent = true; }
    // Closes the WebSocket as a server does, then ends.
    void close() {
        if (!ws || silent) return io.stop();
        closing = true;
        if (outbox.empty()) closeNow();
    }
    // The partner's inputs the player has not been given yet.
    std::uint32_t partnerTick() const { return partnerNext; }

private:
    void say(const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }

    void accepted(beast::error_code error, tcp::socket socket) {
        if (error) return io.stop();
        // One player: nobody else gets in.
        acceptor.close(error);
        say("accepted");
        if (chosen.noUpgrade) {
            raw.emplace(std::move(socket));
            return holdRaw();
        }
        ws.emplace(std::move(socket));
        ws->binary(true);
        ws->async_accept([this](beast::error_code failed) {
            if (failed) return io.stop();
            say("upgraded");
            read();
        });
    }

    // Reads a byte at a time and answers nothing, until the player hangs up.
    void holdRaw() {
        raw->async_read_some(asio::buffer(&rawByte, 1), [this](beast::error_code error, std::size_t) {
            if (error) {
                say("the player hung up");
                return io.stop();
            }
            holdRaw();
        });
    }

    void read() {
        ws->async_read(in, [this](beast::error_code error, std::size_t) {
            if (error) {
                say("the player closed");
                return io.stop();
            }
            const auto* data = static_cast<const std::uint8_t*>(in.cdata().data());
            const Bytes message(data, data + in.size());
            in.consume(in.size());
            if (!silent) answer(message);
            read();
        });
    }

    void answer(const Bytes& bytes) {
        online::Message message;
        if (!online::decode(bytes.data(), bytes.size(), online::Direction::FromPlayer, message)) return;
        switch (message.type) {
            case online::MessageType::OpenRoom:
            case online::MessageType::QuickMatch:
            case online::MessageType::JoinRoom:
                return asked(message.type);
            case online::MessageType::Ping: {
                Bytes pong;
                online::encodePong(message.nonce, pong);
                return send(std::move(pong));
            }
            case online::MessageType::Inputs:
                return partner(message.inputs);
            default:
                return;
        }
    }

    void asked(online::MessageType request) {
        if (requested) return;
        requested = true;
        say("asked");
        if (request != online::MessageType::JoinRoom) {
            Bytes opened;
            online::encodeRoomOpened(kCode, opened);
            send(std::move(opened));
        }
        // The opener plays the left side, a joiner here the right.
        side = request == online::MessageType::JoinRoom ? online::Side::Right : online::Side::Left;
        steps = chosen.plan();
        started = std::chrono::steady_clock::now();
        nextStep();
    }

    void nextStep() {
        if (stepAt >= steps.size()) return;
        const auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(steps[stepAt].at));
        timer.expires_at(due);
        timer.async_wait([this](beast::error_code error) {
            if (error) return;
            steps[stepAt++].act(*this);
            nextStep();
        });
    }

    // A partner that holds no key: the player's inputs acknowledged, and the
    // partner's confirmed up to the player's own tick.
    void partner(const online::Inputs& from) {
        if (!partnering) return;
        if (from.count > 0) ownAcked = from.first + from.count - 1;
        online::Inputs out;
        out.ack = ownAcked;
        out.first = partnerNext;
        const std::uint32_t behind = from.current >= partnerNext ? from.current - partnerNext + 1 : 0;
        out.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(behind, online::kMaxInputsPerMessage));
        if (out.count == 0) out.first = 0;
        out.current = from.current;
        partnerNext += out.count;
        Bytes message;
        online::encodeInputs(out, message);
        send(std::move(message));
    }

    void writeNext() {
        ws->async_write(asio::buffer(outbox.front()), [this](beast::error_code error, std::size_t) {
            if (error) return io.stop();
            outbox.pop_front();
            if (!outbox.empty()) return writeNext();
            if (closing) closeNow();
        });
    }

    void closeNow() {
        say("closing");
        ws->async_close(websocket::close_code::normal, [this](beast::error_code) { io.stop(); });
    }

    const Case& chosen;
    double bound;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer timer;
    std::optional<websocket::stream<tcp::socket>> ws;
    std::optional<tcp::socket> raw;
    std::uint8_t rawByte = 0;
    beast::flat_buffer in;
    std::deque<Bytes> outbox;
    bool requested = false, partnering = false, silent = false, closing = false;
    online::Side side = online::Side::Left;
    std::uint32_t partnerNext = 1, ownAcked = 0;
    std::vector<Step> steps;
    std::size_t stepAt = 0;
    std::chrono::steady_clock::time_point started;
};

// ---- The states a lie is made of, from a new match's.

Game newMatch() { return Game(kBallRadius); }

Game radiusZero() {
    Game game = newMatch();
    game.players[0].radius = 0.0;
    return game;
}

// Every number of the bodies the smallest subnormal double.
Game allDenormal() {
    const double tiny = std::numeric_limits<double>::denorm_min();
    Game game = newMatch();
    game.pauseTimer = game.aiDelay = tiny;
    Ball& ball = game.ball;
    for (double* value : {&ball.hitLockAge, &ball.x, &ball.y, &ball.vx, &ball.vy, &ball.nextX, &ball.nextY,
                          &ball.nextVx, &ball.nextVy, &ball.angle, &ball.nextAngle, &ball.nextSpin, &ball.radius})
        *value = tiny;
    for (Player& player : game.players) {
        for (double* value : {&player.x, &player.y, &player.vx, &player.vy, &player.nextX, &player.nextY,
                              &player.nextVx, &player.nextVy, &player.radius})
            *value = tiny;
    }
    for (double* value : {&game.net.left, &game.net.bottom, &game.net.right, &game.net.top}) *value = tiny;
    return game;
}

// Both scores at `score`, the ball about to land on the right side with the
// right player far from it, and the computer playing the left: the left
// scores within a few ticks, and again once its computer beats a player who
// holds no key (the player this server starts plays the right side).
Game scoresAt(int score) {
    Game game = newMatch();
    game.players[0].score = game.players[1].score = score;
    game.pauseTimer = 0.0;
    game.leftComputer = true;
    game.players[1].x = game.players[1].nextX = 600.0;
    game.ball.x = game.ball.nextX = 900.0;
    game.ball.y = game.ball.nextY = 560.0;
    game.ball.vy = game.ball.nextVy = 400.0;
    return game;
}

Game ballAt(double x) {
    Game game = newMatch();
    game.ball.x = game.ball.nextX = x;
    return game;
}

Game playerHeight(double y) {
    Game game = newMatch();
    game.players[1].y = game.players[1].nextY = y;
    return game;
}

Bytes refusal(const std::string& text) {
    Bytes message;
    online::encodeRefused(online::RefusalReason::Closed, text.c_str(), message);
    return message;
}

// A refusal's length byte saying more than the bytes that follow.
Bytes refusalRaw(const Bytes& text) {
    Bytes message = refusal("x");
    message.resize(2);
    message.push_back(static_cast<std::uint8_t>(text.size()));
    message.insert(message.end(), text.begin(), text.end());
    return message;
}

Bytes stillInputs(std::uint32_t ack, std::uint32_t first, std::uint8_t count, std::uint32_t current) {
    online::Inputs inputs;
    inputs.ack = ack;
    inputs.first = first;
    inputs.count = count;
    inputs.current = current;
    Bytes message;
    online::encodeInputs(inputs, message);
    return message;
}

// ---- The plans.

Step start(const Game& state = newMatch(), std::uint32_t stateTick = 0, std::uint32_t resumeTick = 1) {
    return {0.0, [state, stateTick, resumeTick](HostileServer& server) { server.startMatch(state, stateTick, resumeTick); }};
}
Step at(double seconds, std::function<void(HostileServer&)> act) { return {seconds, std::move(act)}; }
Step closeAt(double seconds) { return at(seconds, [](HostileServer& server) { server.close(); }); }
Step sendAt(double seconds, Bytes message) {
    return at(seconds, [message](HostileServer& server) { server.send(message); });
}

// A new match played a while, then `lie`, then played on and closed.
std::vector<Step> midMatch(std::function<void(HostileServer&)> lie) {
    return {start(), at(kPlayFirst, std::move(lie)), closeAt(kPlayFirst + kPlayOn)};
}
// A match that starts from `state` at `stateTick`, played on and closed.
std::vector<Step> startingFrom(const Game& state, std::uint32_t stateTick, std::uint32_t resumeTick,
                               double playOn = kPlayOn) {
    return {start(state, stateTick, resumeTick), closeAt(playOn)};
}
std::function<void(HostileServer&)> resyncTo(const Game& state, std::uint32_t tick) {
    return [state, tick](HostileServer& server) { server.resync(state, tick); };
}
// A resync to the tick the partner stands at, with a broken state.
std::function<void(HostileServer&)> resyncNow(const Game& state) {
    return [state](HostileServer& server) { server.resync(state, server.partnerTick() - 1); };
}
std::function<void(HostileServer&)> sending(Bytes message) {
    return [message](HostileServer& server) { server.send(message); };
}
std::vector<Step> refusing(Bytes message) { return {sendAt(0.0, std::move(message)), closeAt(kPlayOn)}; }

Bytes truncatedInputs() {
    Bytes message = stillInputs(0, 1, 8, 8);
    message.resize(message.size() / 2);
    return message;
}

// A resync whose state runs to a mebibyte: far past anything a server sends.
Bytes oversized() {
    const Bytes state = encodeSnapshot(newMatch());
    Bytes message;
    online::encodeResync({1, {state.data(), state.size()}}, message);
    message.resize(std::size_t{1} << 20, 0xA5);
    return message;
}

std::string escapes() {
    return "\x1b[2J\x1b[31mred\x1b[0m \x1b]0;title\x07 bell\x07 back\b\b\b\b over\rcarriage \x1b[1000D\x9b"
           "31m end";
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"resync-wrap", "a RESYNC at tick 4294967295 mid-match",
         false, [] { return midMatch(resyncTo(newMatch(), kLastTick)); }},
        {"resync-near-wrap", "a RESYNC 30 ticks before the tick wraps, played on past it",
         false, [] { return midMatch(resyncTo(newMatch(), kLastTick - 30)); }},
        {"start-wrap", "MATCH_START with state tick 4294967295 and resume tick 0",
         false, [] { return startingFrom(newMatch(), kLastTick, 0); }},
        {"start-near-wrap", "MATCH_START 30 ticks before the tick wraps, played on past it",
         false, [] { return startingFrom(newMatch(), kLastTick - 30, kLastTick - 29); }},
        {"start-radius-zero", "MATCH_START with the left player's radius 0",
         false, [] { return startingFrom(radiusZero(), 0, 1); }},
        {"resync-radius-zero", "a RESYNC with the left player's radius 0 mid-match",
         false, [] { return midMatch(resyncNow(radiusZero())); }},
        {"start-denormal", "MATCH_START with every number of the bodies the smallest subnormal",
         false, [] { return startingFrom(allDenormal(), 0, 1); }},
        {"resync-denormal", "a RESYNC with every number of the bodies the smallest subnormal",
         false, [] { return midMatch(resyncNow(allDenormal())); }},
        {"start-score-near-max", "MATCH_START with both scores 2147483646, a point about to fall and then another",
         false, [] { return startingFrom(scoresAt(std::numeric_limits<int>::max() - 1), 0, 1, kSecondPoint); }},
        {"resync-score-max", "a RESYNC with both scores 2147483647, a point about to fall",
         false, [] { return midMatch(resyncNow(scoresAt(std::numeric_limits<int>::max()))); }},
        {"start-nan", "MATCH_START with the ball at x NaN",
         false, [] { return startingFrom(ballAt(std::nan("")), 0, 1); }},
        {"resync-infinity", "a RESYNC with the right player at y infinity",
         false, [] { return midMatch(resyncNow(playerHeight(std::numeric_limits<double>::infinity()))); }},
        {"refusal-escapes", "REFUSED whose text holds terminal escapes, a bell, backspaces and a carriage return",
         false, [] { return refusing(refusal(escapes())); }},
        {"refusal-long", "REFUSED with 255 bytes of text, one word",
         false, [] { return refusing(refusal(std::string(255, 'W'))); }},
        {"refusal-bad-utf8", "REFUSED whose text is no UTF-8",
         false, [] { return refusing(refusalRaw({0xFF, 0xFE, 0xC0, 0x80, 'a', 0xED, 0xA0, 0x80})); }},
        {"no-upgrade", "accepts the TCP connection and never answers the WebSocket upgrade",
         true, [] { return std::vector<Step>{}; }},
        {"no-answer", "opens the WebSocket, reads the request and never answers it",
         false, [] { return std::vector<Step>{at(0.0, [](HostileServer& server) { server.fallSilent(); })}; }},
        {"silent-mid-match", "starts a match, plays a second, then sends nothing more and keeps the connection",
         false, [] { return std::vector<Step>{start(), at(kPlayFirst, [](HostileServer& server) { server.fallSilent(); })}; }},
        {"truncated", "an INPUTS cut in half mid-match",
         false, [] { return midMatch(sending(truncatedInputs())); }},
        {"oversized", "a RESYNC of a mebibyte mid-match",
         false, [] { return midMatch(sending(oversized())); }},
        {"inputs-before-start", "a partner's INPUTS for ticks 1 to 64 before MATCH_START",
         false, [] { return std::vector<Step>{sendAt(0.0, stillInputs(0, 1, 64, 64)), at(0.2, start().act),
                                              closeAt(0.2 + kPlayOn)}; }},
        {"second-start", "a second MATCH_START mid-match, at tick 0 again",
         false, [] { return midMatch([](HostileServer& server) { server.startMatch(newMatch(), 0, 1); }); }},
        {"inputs-far-ahead", "INPUTS acknowledging tick 4294967295 and confirming 64 ticks near the wrap",
         false, [] { return midMatch(sending(stillInputs(kLastTick, kLastTick - 63, 64, kLastTick))); }},
    };
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Case& each : cases()) std::printf("%s\t%s\n", each.name, each.sends);
        return 0;
    }
    double seconds = 60.0;
    if (argc == 4 && std::strcmp(argv[2], "--seconds") == 0) {
        char* end = nullptr;
        seconds = std::strtod(argv[3], &end);
        if (*end != '\0' || !(seconds >= 1.0 && seconds <= 600.0)) argc = 0;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s CASE [--seconds S] | --list\n", kProgram);
        return 2;
    }
    for (const Case& each : cases()) {
        if (std::strcmp(each.name, argv[1]) == 0) return HostileServer(each, seconds).run();
    }
    std::fprintf(stderr, "%s: no case %s (--list names them)\n", kProgram, argv[1]);
    return 2;
}
