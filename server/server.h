#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/counters.h"
#include "server/hall.h"
#include "server/match_world.h"
#include "server/server_limits.h"

struct ServerOptions {
    std::string listen = "127.0.0.1";
    std::uint16_t port = 8000;  // 0: any free port
    std::string pageFolder;     // empty: no files served
    std::string recordFolder;   // empty: no records
    std::optional<std::size_t> shard;  // every room code's first symbol (online/room_code.h)
    // Behind a front on this machine: a connection from a loopback address
    // is the front's, and its upgrade request's X-Forwarded-For names the player.
    bool behindProxy = false;
    Limits limits;
};

// How long messages spend in the server: from the moment the message that
// caused them was read to the moment they are written, to the microsecond.
struct DwellTimes {
    std::uint64_t count = 0;
    double p50 = 0.0, p99 = 0.0, max = 0.0;  // seconds
};

// The match server: the page's files and the players' WebSockets on one TCP
// port, on one thread. It runs on its own (run) or inside a program's loop
// (pollOnce, which never waits).
class Server {
public:
    Server(const ServerOptions& options, MatchWorldMaker makeWorld);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the port; false with the reason in `problem`.
    bool start(std::string& problem);
    std::uint16_t port() const;

    // Does what is ready (connections, messages, writes, the sweep of silent
    // players), a bounded amount of it, and returns without waiting: what is
    // left waits for the next call.
    void pollOnce();
    // Serves until stop(), then lets the last writes finish (a second at most).
    void run();
    // SIGINT and SIGTERM stop the server, between two handlers.
    void stopOnTerminationSignals();
    // Refuses every player and closes the port; run() returns once the last
    // writes are done, a second later at most.
    void stop();
    // Calls `every` every `seconds` while running, from the server's thread.
    void repeat(double seconds, std::function<void()> every);

    Hall& hall();
    const Counters& counters() const;
    DwellTimes dwellTimes() const;
    // What GET /metrics answers (metrics.h).
    std::string metrics() const;
    // Seconds since the server was made, on its clock.
    double now() const;

    struct Impl;  // the Beast side, known to server.cpp alone

private:
    std::unique_ptr<Impl> impl;
};
