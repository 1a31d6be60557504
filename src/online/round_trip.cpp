#include "online/round_trip.h"

namespace online {
namespace {

// Each new sample moves the smoothed round trip an eighth of the way: it
// follows a change within a few seconds and shrugs off one late pong.
constexpr double kSmoothing = 1.0 / 8.0;

}  // namespace

bool RoundTrip::pingDue(double now, std::uint32_t& nonce) {
    if (pinged && now - lastPing < kPingEvery) return false;
    pinged = true;
    lastPing = now;
    nonce = nextNonce++;
    sent[nonce % sent.size()] = {nonce, now};
    return true;
}

void RoundTrip::pong(std::uint32_t nonce, double now) {
    Sent& ping = sent[nonce % sent.size()];
    if (ping.nonce != nonce || nonce == 0 || now < ping.at) return;
    lastSeconds = now - ping.at;
    ping.nonce = 0;  // a second pong of the same ping counts for nothing
    smoothedSeconds = samples == 0 ? lastSeconds : smoothedSeconds + (lastSeconds - smoothedSeconds) * kSmoothing;
    ++samples;
}

}  // namespace online
