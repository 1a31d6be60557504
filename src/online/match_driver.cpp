/*
 * Sits between a host's link and one MatchClient, which startClient rebuilds on a quick match's
 * redirect or on rejoin, carrying over the stored stop tick and clock speed. Flags let each link's
 * opening and closing reach the client once, keep the old link's events from the new client after
 * a redirect, and let takeNews tell each change once.
 */
#include "online/match_driver.h"

#include "core/tick_rate.h"

namespace online {

MatchDriver::MatchDriver(Request request, const RoomCode& code, ReturnToken token)
    : client_(std::in_place, request, code, token) {}

void MatchDriver::linkOpened(double now) {
    // After a redirect, a late opening of the old link must not reach the new client, which waits
    // for a link of its own.
    if (opened || newLinkWanted) return;
    opened = true;
    client_->connected(now);
}

void MatchDriver::received(const std::uint8_t* bytes, std::size_t size, double now) {
    if (newLinkWanted) return;
    client_->received(bytes, size, now);
    followToRoom();
}

// A quick match sent to a room elsewhere becomes a join of that room, on a new link.
void MatchDriver::followToRoom() {
    RoomCode code{};
    if (!client_->sentToRoom(code)) return;
    startClient(Request::JoinRoom, code);
    opened = closed = false;
    toldCode = false;
    newLinkWanted = true;
}

void MatchDriver::startClient(Request request, const RoomCode& code, ReturnToken token) {
    // emplace destroys the old client first, so a reference taken from client() before this call
    // does not survive it.
    client_.emplace(request, code, token);
    client_->stopAt(stopTick);
    client_->setClockSpeed(clockSpeed);
}

bool MatchDriver::takeNewLink() {
    const bool wanted = newLinkWanted;
    newLinkWanted = false;
    return wanted;
}

std::string MatchDriver::linkPath() const {
    return client_->namesRoom() ? roomPath(client_->code()) : "/";
}

void MatchDriver::linkClosed(const std::string& why) {
    if (closed || newLinkWanted) return;
    closed = true;
    client_->disconnected(why);
}

void MatchDriver::rejoin() {
    // Code and token are read before startClient replaces the client they come from.
    const RoomCode code = client_->code();
    const ReturnToken token = client_->returnToken();
    startClient(Request::ComeBack, code, token);
    opened = closed = false;
    toldPlaying = toldAway = toldEnd = false;
}

bool MatchDriver::tickDue(double now) {
    if (now < nextTick) return false;
    // A host stalled longer than kMostBehind drops the missed ticks: one tick plays now and the
    // next is due kTickSeconds later. A shorter lag returns true on each call until the clock has
    // caught up.
    if (now - nextTick > kMostBehind) nextTick = now;
    nextTick += kTickSeconds;
    return true;
}

double MatchDriver::untilNextTick(double now) const { return now < nextTick ? nextTick - now : 0.0; }

MatchDriver::TickResult MatchDriver::tick(std::uint8_t input, double now) { return client_->tick(input, now); }

std::uint8_t MatchDriver::computerInput() const {
    const Game& game = client_->session().game();
    const bool on = client_->session().side() == Side::Left ? game.leftComputer : game.rightComputer;
    // The switch toggles: pressed only while the computer is off.
    return on ? 0 : input::kComputerSwitch;
}

void MatchDriver::stopAt(std::uint32_t lastTick) {
    stopTick = lastTick;
    client_->stopAt(lastTick);
}

void MatchDriver::setClockSpeed(double timesRealTime) {
    clockSpeed = timesRealTime;
    client_->setClockSpeed(timesRealTime);
}

MatchDriver::News MatchDriver::takeNews() {
    News news;
    if (!toldCode && client_->hasCode()) news.code = toldCode = true;
    if (!toldPlaying && client_->phase() == Phase::Playing) news.playing = toldPlaying = true;
    // The partner's state is compared only at each call, so a partner gone and back between two
    // calls is told neither way.
    if (toldPlaying && client_->partnerAway() != toldAway) {
        toldAway = client_->partnerAway();
        (toldAway ? news.partnerGone : news.partnerBack) = true;
    }
    if (!toldEnd && client_->phase() == Phase::Ended) news.ended = toldEnd = true;
    return news;
}

}  // namespace online
