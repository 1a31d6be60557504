#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tick_rate.h"
#include "online/match_client.h"

// Everything a host does between its link to the server and the match
// client, written once: the link's opening and closing told once per link,
// the messages both ways, a 120 Hz clock of its own for a host that has none,
// the turns of the match as news, and a way back into the room on a new link.
// Numbers and bytes only: the host owns the socket and reads the clock, and
// passes the time in, in seconds.
namespace online {

class MatchDriver {
public:
    using Request = MatchClient::Request;
    using Phase = MatchClient::Phase;
    using TickResult = MatchClient::TickResult;

    // A clock this far behind drops the ticks it missed, as the game's own
    // loop does.
    static constexpr double kMostBehind = kMostBehindSeconds;

    // What changed since the last takeNews(): each turn is told once.
    struct News {
        bool code = false;         // the room's code is known (client().code())
        bool playing = false;      // the match started on this link
        bool partnerGone = false;  // the partner was taken for gone
        bool partnerBack = false;  // and came back
        bool ended = false;        // the match ended (client().endSentence())
    };

    explicit MatchDriver(Request request, const RoomCode& code = {}, ReturnToken token = 0);

    // The link opened; said again for the same link, nothing happens.
    void linkOpened(double now);
    // One message from the server.
    void received(const std::uint8_t* bytes, std::size_t size, double now);
    // The link closed (why: the transport's words); once per link.
    void linkClosed(const std::string& why);
    // The match's side asked back on a new link, the last one having closed,
    // with the room's code and the token the server gave this player: a side
    // taken for gone takes itself back. The stop tick is kept; the news of
    // the match is told again.
    void rejoin();
    // True once after the server sent a quick match to a room elsewhere: the
    // host closes the link and opens a new one at linkPath(), through the
    // same front. Until it is taken, the old link's news is not the match's.
    bool takeNewLink();
    // The target a link of this match opens: a join names its room, so that a
    // front can send it to the process holding it; anything else asks "/".
    std::string linkPath() const;

    // The driver's own clock, for a host that has none: true when a tick is
    // due at `now`, which the host then plays with tick(). Call it again until
    // false to catch up.
    bool tickDue(double now);
    // Seconds of the same clock until the next tick is due (0 if one is).
    double untilNextTick(double now) const;

    // One tick of the player's clock with its input for its side.
    TickResult tick(std::uint8_t input, double now);
    // The input that hands this side to the computer and keeps it there.
    std::uint8_t computerInput() const;
    // Plays no tick past this one, on this link and any way back.
    void stopAt(std::uint32_t lastTick);
    // The host's clock runs this many times faster than real time (1 unless
    // told), on this link and any way back: the client's allowances for a
    // silent server stay real seconds.
    void setClockSpeed(double timesRealTime);
    bool settled() const { return client_->settled(); }
    // Says goodbye: the match ends for this player once the message is sent.
    void leave() { client_->leave(); }

    News takeNews();

    // The next message to send, in place of `message`; false when none waits.
    bool takeOutgoing(std::vector<std::uint8_t>& message) { return client_->takeOutgoing(message); }
    // Hands every waiting message, in order, to send(const std::vector<std::uint8_t>&).
    template <class Send>
    void sendWaiting(Send&& send) {
        while (client_->takeOutgoing(buffer)) send(buffer);
    }

    const MatchClient& client() const { return *client_; }
    Phase phase() const { return client_->phase(); }
    // True once the match played on the current link.
    bool playedOnThisLink() const { return toldPlaying; }

private:
    void followToRoom();
    // A new client for a new link, with the match's stop tick and clock speed.
    void startClient(Request request, const RoomCode& code, ReturnToken token = 0);

    std::optional<MatchClient> client_;  // made again for each way back
    std::uint32_t stopTick = UINT32_MAX;
    double clockSpeed = 1.0;
    bool opened = false, closed = false;  // told to the client, on this link
    bool newLinkWanted = false;
    bool toldCode = false, toldPlaying = false, toldAway = false, toldEnd = false;
    double nextTick = 0.0;
    std::vector<std::uint8_t> buffer;
};

}  // namespace online
