#pragma once

#include <cstdint>

// Keeps two players' ticks together. Each learns the partner's current tick
// from the server's Inputs; it is that old by the time it arrives, about a
// round trip (the partner to the server, the server to us), so the partner
// is now near that tick plus a round trip's worth of ticks. The side that
// runs ahead skips a tick now and then until they meet: never more than one
// tick in kSkipAtMostOneIn. Ticks only: the round trip is passed in.
namespace online {

class TimeSync {
public:
    static constexpr int kSkipAtMostOneIn = 10;
    // Ahead by this many ticks or more, a side skips. Below it, the network's
    // jitter alone would make both sides skip by turns.
    static constexpr double kAheadToSkip = 2.0;

    // The partner said it was at partnerTick; ours was ownTick when that arrived.
    void partnerAt(std::uint32_t partnerTick, std::uint32_t ownTick);
    // How far ahead of the partner this side runs now, in ticks (negative:
    // behind), given the round trip in ticks.
    double ahead(double roundTripTicks) const;
    // Called at each tick this side could play: true when it should skip it.
    bool skip(double roundTripTicks);

    std::uint64_t skipped() const { return skips; }

private:
    bool heard = false;
    double lead = 0.0;  // own tick minus the partner's reported one, smoothed
    int sinceSkip = kSkipAtMostOneIn;
    std::uint64_t skips = 0;
};

}  // namespace online
