#include "online/time_sync.h"

namespace online {
namespace {

// The reports come about 60 times a second, each off by the network's
// jitter: a sixteenth of each new one follows a real change within a
// fraction of a second and smooths the jitter out.
constexpr double kSmoothing = 1.0 / 16.0;

}  // namespace

void TimeSync::partnerAt(std::uint32_t partnerTick, std::uint32_t ownTick) {
    const double sample = static_cast<double>(ownTick) - static_cast<double>(partnerTick);
    lead = heard ? lead + (sample - lead) * kSmoothing : sample;
    heard = true;
}

double TimeSync::ahead(double roundTripTicks) const { return heard ? lead - roundTripTicks : 0.0; }

bool TimeSync::skip(double roundTripTicks) {
    if (sinceSkip < kSkipAtMostOneIn - 1 || ahead(roundTripTicks) < kAheadToSkip) {
        ++sinceSkip;
        return false;
    }
    sinceSkip = 0;
    ++skips;
    // The skip itself takes a tick off the lead now: the reports that show
    // it are still on their way, and waiting for them would overshoot.
    lead -= 1.0;
    return true;
}

}  // namespace online
