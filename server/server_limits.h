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
    // Messages held up on the way (a lost segment resent, a phone's radio
    // waking, a server or relay busy for a moment) arrive together: this many
    // seconds of them may come at once before the rate above is enforced.
    // A flood is still refused within these seconds.
    double burstSeconds = 5.0;
    std::size_t rooms = 5000;
    std::size_t connectionsPerAddress = 16;
    // A browser fetches the page over up to six connections of its own beside
    // its WebSocket: past connectionsPerAddress and these, a TCP connection is
    // answered and closed as it is accepted, before it costs a request's read.
    std::size_t pageConnectionsPerAddress = 8;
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
    // A person types a room's code once, or twice when it was mistyped; a
    // guesser tries thousands. Wrong codes past these from one address are
    // refused until the allowance fills again: at five a minute, finding one
    // of 5000 live rooms among 31^7 codes takes two years on average.
    double wrongCodesPerMinute = 5.0;
    double wrongCodesAtOnce = 5.0;
    // The referee plays no tick more than this many past the match's own
    // clock (its ticks since it started, at the players' rate): a player's
    // clock starts after the server's and only falls behind it, so a side
    // that runs ahead drives the match faster than real time, and is refused.
    std::uint32_t ticksAheadOfClock = 240;
    // A resync mends a state gone wrong, which a fair player never has; past
    // these a side's differing checksums are counted, with no resync and no
    // line in the log.
    double resyncsPerMinute = 2.0;
    double resyncsAtOnce = 3.0;
    // A player waiting for a quick match pings twice a second: one not heard
    // from for this long is not paired with anyone.
    double quickMatchHeard = 2.0;
    // A player reads each message within a fraction of a second, and a phone
    // on a bad network stalls a few seconds: a write that waits longer than
    // this is given up and the connection closed, and so is a refused one
    // whose last words and close take longer.
    double writeTime = 5.0;
    // How many times faster than real time the players' clocks run.
    double clockSpeed = 1.0;

    // For players whose clocks run `factor` times faster than real time (the
    // tests' fast matches): as many messages a tick as at real speed, and the
    // match's clock as fast as theirs. The waits stay in real time: a busy
    // machine's stall of a fraction of a second must not make a playing side
    // gone.
    void runFaster(double factor) {
        messagesPerSecond *= factor;
        clockSpeed *= factor;
    }

    // Bytes a player may send a second: a second of its messages, each as
    // long as can be with its frame's header. Whatever else it sends (empty
    // fragments, control frames) is paid for from the same bytes.
    double messagesAtOnce() const { return messagesPerSecond * burstSeconds; }
    double bytesAtOnce() const { return bytesPerSecond() * burstSeconds; }
    double bytesPerSecond() const { return messagesPerSecond * static_cast<double>(longestMessage + kFrameHeader); }
    static constexpr std::size_t kFrameHeader = 14;
    std::size_t connectionsPerAddressInAll() const { return connectionsPerAddress + pageConnectionsPerAddress; }
};

// What the kernel may hold unsent for one player: a match sends it a few
// kilobytes a second, so this is many seconds of them, where the kernel's own
// choice grows to megabytes for a client that does not read.
inline constexpr int kPlayerSendBuffer = 64 * 1024;

// The WebSocket layer reads no message longer than this at all.
inline constexpr std::size_t kLongestFrameRead = 4096;
