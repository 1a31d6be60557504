#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The desktop's way to the match server: one WebSocket to it and, when the
// game hosts, the server itself inside the game. Everything moves only when
// polled, from the game's own thread, and nothing waits. The sockets live in
// the desktop's composition (desktop/desktop_network.cpp), above every floor.
class MatchNetwork {
public:
    enum class State { Connecting, Open, Closed };

    virtual ~MatchNetwork() = default;

    // Does whatever is ready (the hosted server's work, the link's) and
    // returns without waiting.
    virtual void poll() = 0;
    virtual State state() const = 0;
    // Why the link closed, once it has.
    virtual std::string closeReason() const = 0;
    // Queues one message; sent in order once the link is open.
    virtual void send(const std::vector<std::uint8_t>& message) = 0;
    // The next message received, in place of `message`; false when none waits.
    virtual bool receive(std::vector<std::uint8_t>& message) = 0;
    // Opens a new link to the same server at the target `path`, the last one
    // let go: a player taken for gone comes back on it, a quick match sent to
    // a room elsewhere joins it.
    virtual void reconnect(const std::string& path) = 0;
    // Closes the link once the queued messages are written, polling for at
    // most `seconds`: the last words get out before the program ends.
    virtual void closeWithin(double seconds) = 0;
};
