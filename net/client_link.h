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

// The certificates a wss:// link trusts: the system's store, and one more
// file when the player names one (a server's own, self-signed).
class LinkTrust {
public:
    // Null, with why in `problem` (one sentence), when `caFile` (none when
    // empty) cannot be read as certificates: refused before any connection.
    static std::shared_ptr<LinkTrust> load(const std::string& caFile, std::string& problem);
    ~LinkTrust();

    struct Impl;
    std::unique_ptr<Impl> impl;
    bool withCaFile = false;
};

// Where a link goes: the addresses to try, the name the player gave for
// them, and whether it speaks TLS.
struct LinkTarget {
    std::vector<std::string> addresses;  // IP addresses, tried in turn until one answers
    std::uint16_t port = 0;
    std::string name;  // the Host header; with TLS, the name sent and checked against the certificate
    std::shared_ptr<LinkTrust> trust;  // set: wss://, the server's certificate verified against it
    std::string path = "/";  // the upgrade's target: a join names its room there, for a front to route
};

// Looks a server's name up, once, before a loop starts: the one wait of
// joining. An IP address is its own answer; a name may have several (IPv6's
// and IPv4's of localhost, say). False, with why in `problem`.
bool lookUpServer(const std::string& host, std::uint16_t port, std::vector<std::string>& addresses,
                  std::string& problem);

class ClientLink {
public:
    enum class State { Connecting, Open, Closed };

    explicit ClientLink(LinkLoop& loop);
    ~ClientLink();
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;

    // Starts connecting to ws://host:port/ (host an IP address).
    void connect(const std::string& host, std::uint16_t port);
    // Starts connecting to the target, over TLS when it has a trust. A
    // certificate that fails closes the link with a sentence saying why.
    void connect(const LinkTarget& target);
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
    LinkLoop& loop;
    std::shared_ptr<Impl> impl;  // made by connect, plain or over TLS
};
