#pragma once

#include <cstddef>
#include <cstdint>

#include "online/protocol.h"

// What the server allows each player and itself. Each limit crossed is
// answered with a Refused message naming it, then the connection closes,
// and it is counted.
struct Limits {
    // A player's messages are small (kMaxPlayerMessageBytes); anything longer
    // is refused. The WebSocket layer itself drops messages past
    // kLongestFrameRead without reading them whole.
    std::size_t longestMessage = online::kMaxPlayerMessageBytes;
    // A player sends about 60 Inputs, a Ping and a Checksum or two a second.
    double messagesPerSecond = 200.0;
    std::size_t rooms = 5000;
    std::size_t connectionsPerAddress = 16;
    // A player in a match who is not heard from for this long is gone: the
    // computer takes the side.
    double silentInMatch = 1.0;
    // A connection that has not asked for a room, or waits in one, and sends
    // nothing (a waiting player pings) for this long is closed.
    double idleOutsideMatch = 60.0;
    // A room whose match has seen no input from either side for this long
    // closes, and so does a room that waits for a partner this long.
    double roomIdle = 300.0;
    // A side may run at most this many ticks past the partner's confirmed
    // ones (the players themselves hold at 30), and resend ticks at most this
    // far behind its own confirmed ones.
    std::uint32_t ticksAhead = 240;
    // A player whose unsent messages pile up past this cannot keep up.
    std::size_t queuedMessages = 256;

    // For players whose clocks run `factor` times faster than real time (the
    // tests' fast matches): as many messages a tick as at real speed. The
    // waits stay in real time: a busy machine's stall of a fraction of a
    // second must not make a playing side gone.
    void runFaster(double factor) { messagesPerSecond *= factor; }
};

// The WebSocket layer reads no message longer than this at all.
inline constexpr std::size_t kLongestFrameRead = 4096;
