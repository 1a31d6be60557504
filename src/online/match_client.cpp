/*
 * Runs one side's exchange with the match server. connected() sends the request, received()
 * decodes and range-checks each server message for handle(), and tick() watches for timeouts,
 * advances the rollback session and queues pings, inputs and checksums. The phase goes from
 * Connecting to Asking, then to Waiting or straight to Playing. end() makes it Ended with a
 * sentence, after which received(), leave() and disconnected() do nothing. Messages are encoded
 * into writing, copied into outgoing by queue() and handed over by takeOutgoing(), whose buffers
 * come back through spare.
 */
#include "online/match_client.h"

#include <algorithm>
#include <string>

#include "core/tick_rate.h"
#include "online/refusal_text.h"
#include "world/reachable_world.h"
#include "world/snapshot.h"

namespace online {
namespace {

// The first checksum tick after `tick`.
std::uint64_t checksumTickAfter(std::uint32_t tick) { return (std::uint64_t{tick} / kChecksumEvery + 1) * kChecksumEvery; }

// Ticks are checked as 64-bit values, so a 32-bit first plus a count cannot wrap below the limit.
bool inReach(std::uint64_t tick) { return tick <= kLastMatchTick; }

}  // namespace

MatchClient::MatchClient(Request request, const RoomCode& code, ReturnToken token)
    : request(request), roomCode(code), token(token) {}

void MatchClient::connected(double now) {
    if (currentPhase != Phase::Connecting) return;
    // Starts the answer clock, unless a tick() while Connecting already started it.
    watchAnswer(now);
    switch (request) {
        case Request::OpenRoom:
            encodeOpenRoom(writing);
            break;
        case Request::JoinRoom:
            encodeJoinRoom(roomCode, writing);
            codeKnown = true;
            break;
        case Request::QuickMatch:
            encodeQuickMatch(writing);
            break;
        case Request::ComeBack:
            encodeComeBack(roomCode, token, writing);
            codeKnown = true;
            break;
    }
    queue();
    currentPhase = Phase::Asking;
    std::uint32_t nonce = 0;
    if (pings.pingDue(now, nonce)) {
        encodePing(nonce, writing);
        queue();
    }
}

void MatchClient::received(const std::uint8_t* bytes, std::size_t size, double now) {
    if (currentPhase == Phase::Ended) return;
    // Every message, pongs included, counts as hearing from the server for watchSilence.
    ++counted.messagesIn;
    heardAt = now;
    counted.bytesIn += size;
    Message message;
    if (!decode(bytes, size, Direction::FromServer, message)) {
        end("the server sent a message this game cannot read");
        return;
    }
    // Pongs carry no tick, so they skip the reach check and are taken in any phase but Ended.
    if (message.type == MessageType::Pong) {
        pings.pong(message.nonce, now);
        return;
    }
    // Checked before handle(), so no session starts, confirms or resyncs from a tick past
    // kLastMatchTick.
    if (!ticksInReach(message)) {
        end("the server named a tick past the end of any match");
        return;
    }
    handle(message);
}

// Every tick a server names, before the session counts from it.
bool MatchClient::ticksInReach(const Message& message) {
    switch (message.type) {
        case MessageType::MatchStart:
            return inReach(message.start.resumeTick);
        case MessageType::Resync:
            return inReach(message.resync.tick);
        case MessageType::Inputs: {
            const Inputs& inputs = message.inputs;
            return inReach(inputs.ack) && inReach(inputs.current) &&
                   inReach(std::uint64_t{inputs.first} + inputs.count);
        }
        default:
            return true;
    }
}

// A server that takes the connection but never answers the request ends the
// match, with a sentence, rather than leaving the player waiting for ever.
void MatchClient::watchAnswer(double now) {
    if (currentPhase != Phase::Connecting && currentPhase != Phase::Asking) return;
    if (askedAt < 0.0) askedAt = now;
    if (now - askedAt > onOurClock(kAnswerSeconds)) {
        end("the server did not answer within " + std::to_string(static_cast<int>(kAnswerSeconds)) + " seconds");
    }
}

// A server that stops answering mid-match ends it, with a sentence, rather
// than holding the player at the window's edge for ever.
void MatchClient::watchSilence(double now) {
    // Pongs refresh heardAt too, so a server that answers pings keeps a quiet match alive.
    if (currentPhase != Phase::Playing || now - heardAt <= onOurClock(kSilentServerSeconds)) return;
    end("the server has not answered for " + std::to_string(static_cast<int>(kSilentServerSeconds)) + " seconds");
}

void MatchClient::handle(const Message& message) {
    switch (message.type) {
        case MessageType::RoomOpened:
            roomCode = message.code;
            codeKnown = true;
            if (currentPhase == Phase::Asking) currentPhase = Phase::Waiting;
            return;
        case MessageType::Waiting:
            if (currentPhase == Phase::Asking) currentPhase = Phase::Waiting;
            return;
        case MessageType::ReturnToken:
            token = message.token;
            // Kept for a ComeBack request, which sends it with the room code.
            tokenKnown = true;
            return;
        case MessageType::MatchStart:
            // Taken in any phase but Ended, so Asking can go straight to Playing and a repeated
            // start begins the session again.
            startMatch(message.start);
            return;
        case MessageType::Inputs:
            // Inputs and resyncs that arrive before MatchStart are dropped.
            if (currentPhase == Phase::Playing) takeInputs(message.inputs);
            return;
        case MessageType::Resync:
            if (currentPhase == Phase::Playing) takeResync(message.resync);
            return;
        case MessageType::Partner:
            partnerGone = message.partner == PartnerNews::Gone;
            return;
        case MessageType::GoToRoom:
            // Only a quick match still looking is sent on; anyone else ignores it.
            if (request == Request::QuickMatch && currentPhase == Phase::Asking) {
                roomCode = message.code;
                sentElsewhere = true;
            }
            return;
        case MessageType::Refused:
            end(refusalSentence(message.refused.text.data, message.refused.text.size));
            return;
        default:
            return;
    }
}

void MatchClient::startMatch(const MatchStart& start) {
    const char* problem = nullptr;
    const auto state = decodeReachableWorld(start.state.data, start.state.size, problem);
    if (!state) {
        end(std::string("the server's match cannot be played here: ") + problem);
        return;
    }
    rollback.start(start.side, *state, start.stateTick, start.ownInputs.data, start.ownInputs.size);
    nextChecksum = checksumTickAfter(start.stateTick);
    currentPhase = Phase::Playing;
    // A new match clears the partner news and restarts the every-other-tick input count, so the
    // first send comes on its second tick.
    partnerGone = false;
    clockTicks = 0;
}

void MatchClient::takeInputs(const Inputs& inputs) {
    rollback.acknowledge(inputs.ack);
    rollback.confirmPartner(inputs.first, inputs.bytes.data(), inputs.count);
    sync.partnerAt(inputs.current, rollback.tick());
    sendChecksums();
}

void MatchClient::takeResync(const Resync& resync) {
    // Summed in 64 bits: a resync exactly kDeepestResync ticks behind the session is taken, and
    // one tick further back is refused.
    if (std::uint64_t{resync.tick} + kDeepestResync < rollback.tick()) {
        end("the server's resync goes further back than the match keeps its inputs");
        return;
    }
    const char* problem = nullptr;
    const auto state = decodeReachableWorld(resync.state.data, resync.state.size, problem);
    if (!state) {
        end(std::string("the server's state cannot be played here: ") + problem);
        return;
    }
    rollback.resync(*state, resync.tick);
    // The max keeps a resync to an earlier tick from sending checksums again for ticks already
    // checked.
    nextChecksum = std::max(nextChecksum, checksumTickAfter(resync.tick));
}

void MatchClient::disconnected(const std::string& why) {
    if (currentPhase == Phase::Ended) return;
    end("the connection to the server closed (" + why + ")");
}

void MatchClient::leave() {
    if (currentPhase == Phase::Ended) return;
    // Leave is queued before end(), which leaves outgoing alone, so the message still goes out.
    encodeLeave(writing);
    queue();
    end("you left the match");
}

void MatchClient::end(std::string why) {
    currentPhase = Phase::Ended;
    sentence = std::move(why);
}

MatchClient::TickResult MatchClient::tick(std::uint8_t localInput, double now) {
    // The watches run before the Ended check, so a timeout stops play on this very tick.
    watchAnswer(now);
    watchSilence(now);
    if (currentPhase == Phase::Ended) return TickResult::NotPlaying;
    std::uint32_t nonce = 0;
    if (currentPhase != Phase::Connecting && pings.pingDue(now, nonce)) {
        encodePing(nonce, writing);
        queue();
    }
    if (currentPhase != Phase::Playing) return TickResult::NotPlaying;

    TickResult result = TickResult::Held;
    // The smoothed round trip in ticks for sync.skip(): 0.1 seconds is 0.1 × kTicksPerSecond
    // ticks.
    const double roundTripTicks = pings.smoothed() * kTicksPerSecond;
    if (rollback.tick() >= stopTick) {
        // Stopped: nothing runs, and nothing holds either.
        result = TickResult::NotPlaying;
    } else if (rollback.canAdvance() && sync.skip(roundTripTicks)) {
        result = TickResult::Skipped;
    } else if (rollback.advance(localInput & input::kFromPlayer)) {
        result = TickResult::Played;
    }
    // About one message every other tick, held or not: the server hears
    // from us and the partner gets our ticks within a tick of their playing.
    if (++clockTicks % 2 == 0) sendInputs();
    sendChecksums();
    return result;
}

bool MatchClient::sentToRoom(RoomCode& code) const {
    if (sentElsewhere) code = roomCode;
    return sentElsewhere;
}

bool MatchClient::settled() const {
    // Settled once the session stands at stopTick with the partner's inputs confirmed and ours
    // acknowledged up to it.
    return currentPhase == Phase::Playing && rollback.tick() == stopTick &&
           rollback.partnerConfirmed() >= stopTick && rollback.acked() >= stopTick;
}

void MatchClient::sendInputs() {
    Inputs out;
    out.ack = rollback.partnerConfirmed();
    // Resends every own input after the last acknowledged one: acked 10 and ownLast 14 give first
    // 11 and count 4, for ticks 11 to 14.
    out.first = rollback.acked() + 1;
    const std::uint32_t unsent = rollback.ownLast() - rollback.acked();
    out.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(unsent, kMaxInputsPerMessage));
    for (std::uint8_t i = 0; i < out.count; ++i) out.bytes[i] = rollback.ownInput(out.first + i);
    if (out.count == 0) out.first = 0;
    out.current = std::max(rollback.tick(), rollback.ownLast());
    encodeInputs(out, writing);
    queue();
}

// The checksum of each checksum tick once both sides' inputs up to it are
// played, for the referee to hold against its own.
void MatchClient::sendChecksums() {
    // Catches up over every checksum tick now confirmed; a tick whose state is no longer kept is
    // passed over unsent.
    while (nextChecksum <= rollback.confirmedTick()) {
        const auto at = static_cast<std::uint32_t>(nextChecksum);
        if (const Game* state = rollback.stateAt(at)) {
            encodeChecksum(at, snapshotChecksum(*state), writing);
            queue();
        }
        nextChecksum += kChecksumEvery;
    }
}

void MatchClient::queue() {
    ++counted.messagesOut;
    counted.bytesOut += writing.size();
    std::vector<std::uint8_t> message;
    if (!spare.empty()) {
        message = std::move(spare.back());
        spare.pop_back();
    }
    message.assign(writing.begin(), writing.end());
    outgoing.push_back(std::move(message));
}

bool MatchClient::takeOutgoing(std::vector<std::uint8_t>& message) {
    if (outgoing.empty()) return false;
    // The caller's old buffer goes to the front by the swap, then to spare for the next queue().
    std::swap(message, outgoing.front());
    spare.push_back(std::move(outgoing.front()));
    outgoing.pop_front();
    return true;
}

}  // namespace online
