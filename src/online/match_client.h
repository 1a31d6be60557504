#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "online/protocol.h"
#include "online/rollback_session.h"
#include "online/round_trip.h"
#include "online/room_code.h"
#include "online/time_sync.h"

// A player's end of an online match, as bytes: it asks the server for a room,
// follows the match through its phases, turns the server's messages into the
// rollback session's news and the session's ticks into messages. No socket
// and no clock: its owner passes the connection's events and the time in, and
// sends what takeOutgoing hands it, in order, one WebSocket message each.
namespace online {

// The last tick a server may name. Half the ticks' range, 207 days of play at
// 120 a second, is far past any match, and every sum the client makes of a
// tick and a span (a checksum's period, the rollback window, the input ring)
// stays far from the wrap of 2^32.
inline constexpr std::uint32_t kLastMatchTick = std::uint32_t{1} << 31;

// The furthest back a resync may take the world: the ticks since are played
// again from the inputs held, and the ring holds 2048 ticks of them. A real
// referee is at most a few windows behind; a resync far back would replay
// up to 2^31 ticks at once.
inline constexpr std::uint32_t kDeepestResync = RollbackSession::kInputs / 2;

// How long a server has to answer: from the client's first tick to the
// answer to its request (a room, or the match). Ten seconds is far longer
// than a connection and a handshake over the slowest link take. Real
// seconds, whatever the clock's speed (setClockSpeed).
inline constexpr double kAnswerSeconds = 10.0;

// How long a server may fall silent in a match: it answers every PING (two
// a second) and relays the partner's inputs, so ten seconds without a
// message is a server gone, not a slow one. Real seconds, like the above.
inline constexpr double kSilentServerSeconds = 10.0;

class MatchClient {
public:
    // ComeBack: a side this player left, with the token it was given then.
    enum class Request { OpenRoom, JoinRoom, QuickMatch, ComeBack };
    enum class Phase {
        Connecting,  // the connection is not open yet
        Asking,      // the request is sent; no answer yet
        Waiting,     // in a room (code() known when the server gave it), the partner not there yet
        Playing,     // the match runs (partnerAway() may be true)
        Ended,       // over: endSentence() says why
    };
    enum class TickResult {
        NotPlaying,  // no match running
        Played,      // the world ran one tick
        Held,        // the partner's inputs are a window behind: no tick
        Skipped,     // ahead of the partner: this tick is let go to meet it
    };
    struct Traffic {
        std::uint64_t messagesOut = 0, bytesOut = 0;
        std::uint64_t messagesIn = 0, bytesIn = 0;
    };

    explicit MatchClient(Request request, const RoomCode& code = {}, ReturnToken token = 0);

    // The connection is open: the request goes out.
    void connected(double now);
    // One message from the server.
    void received(const std::uint8_t* bytes, std::size_t size, double now);
    // The connection closed (why: the transport's words, for the sentence).
    void disconnected(const std::string& why);
    // A tick of the player's 120 Hz clock, with the local player's input for
    // its side (run, jump, its computer switch).
    TickResult tick(std::uint8_t localInput, double now);
    // Says goodbye to the server; the match ends for this player.
    void leave();
    // Plays no tick past this one (a match of a set length, for tests and
    // benchmarks); the inputs and acknowledgements still go out.
    void stopAt(std::uint32_t lastTick) { stopTick = lastTick; }
    // The owner's clock runs this many times faster than real time (a test's
    // fast match; 1 unless told). A server's silence is a fact of the network,
    // so the allowances above stay real seconds on a faster clock.
    void setClockSpeed(double timesRealTime) { clockSpeed = timesRealTime; }
    // True once the world is at the stop tick with both sides' inputs up to
    // it played and ours held by the server: the final state is settled.
    bool settled() const;

    // The next message to send, in place of `message`; false when none waits.
    bool takeOutgoing(std::vector<std::uint8_t>& message);

    Phase phase() const { return currentPhase; }
    bool hasCode() const { return codeKnown; }
    // It asks for a room by its code: a join, or a way back.
    bool namesRoom() const { return request == Request::JoinRoom || request == Request::ComeBack; }
    const RoomCode& code() const { return roomCode; }
    // The key back to this side once it is gone, from the match's start.
    bool hasReturnToken() const { return tokenKnown; }
    ReturnToken returnToken() const { return token; }
    bool partnerAway() const { return partnerGone; }
    // A quick match the server paired with a room elsewhere: true with that
    // room's code, which this player joins on a new link.
    bool sentToRoom(RoomCode& code) const;
    const std::string& endSentence() const { return sentence; }
    // The round trip to the server, smoothed, in seconds (0 until measured).
    double roundTrip() const { return pings.smoothed(); }
    const RollbackSession& session() const { return rollback; }
    const TimeSync& timeSync() const { return sync; }
    const Traffic& traffic() const { return counted; }

private:
    void handle(const Message& message);
    bool ticksInReach(const Message& message);
    void watchAnswer(double now);
    void watchSilence(double now);
    double onOurClock(double realSeconds) const { return realSeconds * clockSpeed; }
    void startMatch(const MatchStart& start);
    void takeInputs(const Inputs& inputs);
    void takeResync(const Resync& resync);
    void end(std::string why);
    void sendInputs();
    void sendChecksums();
    void queue();

    Request request;
    RoomCode roomCode{};
    bool codeKnown = false;
    bool sentElsewhere = false;  // roomCode is another room's, to join there
    ReturnToken token = 0;
    bool tokenKnown = false;
    Phase currentPhase = Phase::Connecting;
    bool partnerGone = false;
    std::string sentence;
    RollbackSession rollback;
    TimeSync sync;
    RoundTrip pings;
    std::uint64_t nextChecksum = 0;  // the next checksum tick to report; wide, so adding a period never wraps
    double askedAt = -1.0;           // when the client first ran, for the answer's time limit
    double heardAt = 0.0;            // when the server's last message came
    std::uint64_t clockTicks = 0;    // ticks of the player's clock since the match started
    std::uint32_t stopTick = UINT32_MAX;
    double clockSpeed = 1.0;  // the owner's clock, in real time
    std::vector<std::uint8_t> writing;  // the message being written
    std::deque<std::vector<std::uint8_t>> outgoing;
    std::vector<std::vector<std::uint8_t>> spare;  // storage of messages taken, used again
    Traffic counted;
};

}  // namespace online
