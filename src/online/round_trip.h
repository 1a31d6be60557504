#pragma once

#include <array>
#include <cstdint>

// The time a message takes to the server and back, from pings and their
// pongs: the time sync reads it, and the screen shows it in a corner. Times
// are passed in, in seconds of the player's clock.
namespace online {

class RoundTrip {
public:
    // Often enough to follow a changing network, and to keep a waiting
    // player heard; rarely enough to cost nothing.
    static constexpr double kPingEvery = 0.5;

    // True when a ping is due now; nonce is then the one to send.
    bool pingDue(double now, std::uint32_t& nonce);
    // The server's answer to a ping; one that matches none sent lately is ignored.
    void pong(std::uint32_t nonce, double now);

    bool known() const { return samples > 0; }
    // The last round trip measured, and a smoothed one (0 until the first).
    double last() const { return lastSeconds; }
    double smoothed() const { return smoothedSeconds; }

private:
    struct Sent {
        std::uint32_t nonce = 0;
        double at = 0.0;
    };
    std::array<Sent, 8> sent{};  // the last pings, by nonce % size
    std::uint32_t nextNonce = 1;
    bool pinged = false;
    double lastPing = 0.0;
    double lastSeconds = 0.0;
    double smoothedSeconds = 0.0;
    std::uint64_t samples = 0;
};

}  // namespace online
