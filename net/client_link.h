#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A player's side of the WebSocket to a match server, on Boost.Beast: it
// never blocks, and moves only when its loop is polled, so a game can poll it
// once a frame and a test can poll many of them beside a server.
class LinkLoop {
public:
    LinkLoop();
    ~LinkLoop();
    LinkLoop(const LinkLoop&) = delete;
    LinkLoop& operator=(const LinkLoop&) = delete;

    // Runs whatever is ready and returns without waiting.
    void poll();
    // Runs for at most this long, returning early when nothing is left to do.
    void runFor(double seconds);

    struct Impl;  // the Beast side, known to client_link.cpp alone
    std::unique_ptr<Impl> impl;
};

class ClientLink {
public:
    enum class State { Connecting, Open, Closed };

    explicit ClientLink(LinkLoop& loop);
    ~ClientLink();
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;

    // Starts connecting to ws://host:port/ (host an IP address).
    void connect(const std::string& host, std::uint16_t port);
    State state() const;
    // Why it closed, once it has (the server's close, or the error).
    std::string closeReason() const;

    // Queues one binary message; sent in order once open.
    void send(const std::vector<std::uint8_t>& message);
    // The next message received, in order, in place of `message` (whose
    // storage is kept for a later one); false when none is waiting.
    bool receive(std::vector<std::uint8_t>& message);
    // Closes it (after the queued messages are written).
    void close();

    struct Impl;

private:
    std::shared_ptr<Impl> impl;
};
