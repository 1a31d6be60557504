/*
 * Runs the lobby and the matches for every connected player. The connection layer reports events
 * through opened, received, tooLong, controlFrame, sentTooMuch and closed. received rate-limits,
 * checks size, decodes and dispatches through handle. Every outgoing message is first encoded into
 * the shared message buffer, then passed to the outbox by send. Rooms are owned by the rooms map,
 * keyed by code text; Peer::room and quickRoom point into it until closeRoom erases the room. A
 * refusal sends Refused, closes the connection and drops the peer, and dropping a seated peer
 * either marks its side away or closes the room.
 */
#include "server/hall.h"

#include <algorithm>
#include <cstdio>

#include "core/tick_rate.h"

using online::Message;
using online::MessageType;
using online::RefusalReason;

namespace {

// How far ahead of the remaining player's own tick the server confirms a
// gone player's side as away: the remaining player then never waits for it.
constexpr std::uint32_t kAwayLead = 15;

// Seat index 0 is the left side; any other index is the right.
online::Side sideOf(int side) { return side == 0 ? online::Side::Left : online::Side::Right; }

// Looks at every byte whatever the first that differs: how long it takes
// tells a guesser nothing of how close it came.
bool sameToken(online::ReturnToken a, online::ReturnToken b) {
    std::uint8_t difference = 0;
    // Each of the eight bytes of the XOR is ORed into one byte. That byte is zero only when all 64
    // bits match.
    for (int i = 0; i < 8; ++i) difference |= static_cast<std::uint8_t>((a ^ b) >> (8 * i));
    return difference == 0;
}

}  // namespace

// limits, counters and outbox are held by reference, so they must outlive the Hall. When shard is
// set, room codes are made within that shard.
Hall::Hall(const Limits& limits, Counters& counters, Outbox& outbox, MatchWorldMaker makeWorld,
           std::string recordFolder, std::optional<std::size_t> shard)
    : limits(limits),
      counters(counters),
      outbox(outbox),
      makeWorld(std::move(makeWorld)),
      recordFolder(std::move(recordFolder)),
      shard(shard) {}

Hall::~Hall() = default;

// The connection is counted before the limit is checked, so the refusal's drop takes the count
// back down. For example, with a limit of 4, a fifth connection from an address raises the count
// to 5, is refused, and the count returns to 4.
void Hall::opened(ConnectionId id, const std::string& address, double now) {
    Peer& peer = peers[id];
    peer.address = address;
    peer.lastHeard = now;
    peer.allowance = limits.messagesAtOnce();
    ++counters.connections;
    if (++connectionsFrom[address] > limits.connectionsPerAddress) {
        refuse(id, RefusalReason::TooManyConnections, "too many connections from your address");
    }
}

void Hall::received(ConnectionId id, const std::uint8_t* bytes, std::size_t size, double now) {
    const auto found = peers.find(id);
    if (found == peers.end()) return;  // refused already, closing
    Peer& peer = found->second;
    ++counters.messagesIn;
    // The allowance is spent before size and parsing are checked. An oversized or malformed
    // message therefore still costs one.
    if (!spendMessage(id, peer, now)) return;
    if (size > limits.longestMessage) {
        refuse(id, RefusalReason::MessageTooLong, "message too long");
        return;
    }
    Message decoded;
    if (!online::decode(bytes, size, online::Direction::FromPlayer, decoded)) {
        refuse(id, RefusalReason::Malformed, "a message that does not parse");
        return;
    }
    handle(id, peer, decoded, now);
}

// There is no peer lookup here: refuse ignores ids it no longer knows.
void Hall::tooLong(ConnectionId id) {
    ++counters.oversizedFrames;
    refuse(id, RefusalReason::MessageTooLong, "message too long");
}

// Control frames spend the same allowance and refresh lastHeard, but they are not counted as
// messages in.
void Hall::controlFrame(ConnectionId id, double now) {
    const auto found = peers.find(id);
    if (found != peers.end()) spendMessage(id, found->second, now);
}

void Hall::sentTooMuch(ConnectionId id) {
    refuse(id, RefusalReason::TooManyMessages, "too many bytes in a second");
}

// The connection is already gone, so nothing is sent; the peer is only forgotten.
void Hall::closed(ConnectionId id, double now) { drop(id, now); }

// Each message spends one of the allowance, which fills at the rate allowed
// up to a few seconds' worth; false when none is left, and the player is
// refused.
bool Hall::spendMessage(ConnectionId id, Peer& peer, double now) {
    // Works as a token bucket. With 10 messages a second, an allowance of 0.4 heard 0.1 s later
    // becomes 1.4, which is enough, and 0.4 is left after spending one.
    peer.allowance = std::min(limits.messagesAtOnce(),
                              peer.allowance + (now - peer.lastHeard) * limits.messagesPerSecond);
    peer.lastHeard = now;
    if (peer.allowance < 1.0) {
        refuse(id, RefusalReason::TooManyMessages, "too many messages in a second");
        return false;
    }
    peer.allowance -= 1.0;
    return true;
}

void Hall::handle(ConnectionId id, Peer& peer, const Message& in, double now) {
    const bool lobbyRequest = in.type == MessageType::OpenRoom || in.type == MessageType::JoinRoom ||
                              in.type == MessageType::QuickMatch || in.type == MessageType::ComeBack;
    // Lobby requests come only from a player in no room, and only they carry a version to check.
    // Messages during a match are never checked for version.
    if (lobbyRequest && peer.room) {
        refuse(id, RefusalReason::OutOfTurn, "already in a room");
        return;
    }
    if (lobbyRequest && in.version != online::kProtocolVersion) {
        refuse(id, RefusalReason::Version, "another version of the game: update it to play here");
        return;
    }
    switch (in.type) {
        case MessageType::OpenRoom:
            openRoom(id, peer, now);
            return;
        case MessageType::JoinRoom:
            joinRoom(id, peer, in.code, now);
            return;
        case MessageType::QuickMatch:
            quickMatch(id, peer, now);
            return;
        case MessageType::ComeBack:
            comeBackTo(id, peer, in.code, in.token, now);
            return;
        case MessageType::Inputs:
            takeInputs(id, peer, in.inputs, now);
            return;
        case MessageType::Checksum:
            takeChecksum(id, peer, in.tick, in.checksum, now);
            return;
        // spendMessage has already moved lastHeard forward. That is the liveness that sweep and
        // waitingQuickPlayerHeard read.
        case MessageType::Ping:
            online::encodePong(in.nonce, message);
            send(id);
            return;
        // Leave closes without sending Refused, so it counts as no refusal.
        case MessageType::Leave:
            outbox.close(id);
            drop(id, now);
            return;
        default:
            refuse(id, RefusalReason::Malformed, "a message only the server sends");
            return;
    }
}

// Returns null once the room limit is reached. Otherwise it draws codes until one is unused.
Hall::Room* Hall::newRoom(double now) {
    if (rooms.size() >= limits.rooms) return nullptr;
    auto room = std::make_unique<Room>();
    // 31^7 codes, 31^6 in a shard: a repeat is rare, but two rooms never share one.
    do {
        room->code = shard ? online::makeShardRoomCode(randomSource, *shard) : online::makeRoomCode(randomSource);
    } while (rooms.count(online::roomCodeText(room->code)));
    room->lastActivity = now;
    Room* made = room.get();
    // The map owns the Room. The raw pointer returned stays valid until closeRoom erases the room.
    rooms.emplace(online::roomCodeText(made->code), std::move(room));
    ++counters.roomsOpened;
    return made;
}

// Opens a room with neither seat taken. When the server is full, it returns a default RoomCode
// instead of a room.
online::RoomCode Hall::openRoomForHost(double now) {
    Room* room = newRoom(now);
    return room ? room->code : online::RoomCode{};
}

// Rooms not yet playing, including empty ones, count as waiting. A playing room counts as
// partnerAway when either seat is away. seated counts peers that hold a room.
HallGauges Hall::gauges() const {
    HallGauges gauges;
    gauges.rooms = rooms.size();
    for (const auto& entry : rooms) {
        const Room& room = *entry.second;
        if (!room.playing) {
            ++gauges.waiting;
        } else if (room.seats[0].away || room.seats[1].away) {
            ++gauges.partnerAway;
        } else {
            ++gauges.playing;
        }
    }
    gauges.players = peers.size();
    for (const auto& entry : peers) gauges.seated += entry.second.room ? 1 : 0;
    return gauges;
}

void Hall::openRoom(ConnectionId id, Peer& peer, double now) {
    Room* room = newRoom(now);
    if (!room) {
        refuse(id, RefusalReason::ServerFull, "the server holds all the rooms it can: try later");
        return;
    }
    // The opener always takes side 0.
    takeSeat(id, peer, *room, 0);
    online::encodeRoomOpened(room->code, message);
    send(id);
}

// False, with the connection refused, once its address has guessed too many
// wrong codes lately: the code it gives is not even looked up.
bool Hall::mayGuessCode(ConnectionId id, Peer& peer, double now) {
    // The allowance is kept per address, so every connection from one address shares it, and an
    // address's first guess starts full. has() only checks; refuseCode is what spends, so only
    // wrong codes use it up.
    Allowance& guesses =
        wrongCodesFrom.try_emplace(peer.address, Allowance::full(limits.wrongCodesAtOnce, now)).first->second;
    if (guesses.has(now, limits.wrongCodesPerMinute / 60.0, limits.wrongCodesAtOnce)) return true;
    refuse(id, RefusalReason::WrongCodes, "too many wrong room codes: try again in a minute");
    return false;
}

void Hall::joinRoom(ConnectionId id, Peer& peer, const online::RoomCode& code, double now) {
    if (!mayGuessCode(id, peer, now)) return;
    const auto found = rooms.find(online::roomCodeText(code));
    // A room already playing gets the same answer as a missing code.
    if (found == rooms.end() || found->second->playing) {
        refuseCode(id, peer);
        return;
    }
    Room& room = *found->second;
    // The first open side is taken, 0 before 1. A connection of 0 means an empty seat. If the
    // other side is held, the match starts; if not, the joiner is told to wait.
    for (int side = 0; side < 2; ++side) {
        if (!room.seats[side].connection) {
            room.lastActivity = now;
            takeSeat(id, peer, room, side);
            if (room.seats[1 - side].connection) {
                startMatch(room, now);
            } else {
                online::encodeWaiting(message);
                send(id);
            }
            return;
        }
    }
    // Both seats are held.
    refuseCode(id, peer);
}

// Only the player who left a side takes it back: its token, not the code.
void Hall::comeBackTo(ConnectionId id, Peer& peer, const online::RoomCode& code, online::ReturnToken token,
                      double now) {
    if (!mayGuessCode(id, peer, now)) return;
    const auto found = rooms.find(online::roomCodeText(code));
    if (found != rooms.end() && found->second->playing) {
        Room& room = *found->second;
        for (int side = 0; side < 2; ++side) {
            // Only an away side of a playing room can be taken back, and only with its current
            // token.
            if (room.seats[side].away && sameToken(room.seats[side].token, token)) {
                room.lastActivity = now;
                comeBack(id, peer, room, side);
                return;
            }
        }
    }
    refuseCode(id, peer);
}

// A code no room has and a room with no side open to this player are
// answered alike, and both spend a wrong guess: a stranger learns nothing of
// which codes are live.
void Hall::refuseCode(ConnectionId id, Peer& peer) {
    // The entry exists because mayGuessCode always runs first in joinRoom and comeBackTo.
    wrongCodesFrom[peer.address].spend();
    refuse(id, RefusalReason::NoSuchRoom, "no room has that code");
}

void Hall::quickMatch(ConnectionId id, Peer& peer, double now) {
    // Refusing the silent waiter drops it, and that clears quickRoom. This caller then falls
    // through to open a new quick room and wait in it.
    if (quickRoom && !waitingQuickPlayerHeard(now)) {
        // Leaving its seat closes its room, and no one waits any more.
        refuse(quickRoom->seats[0].connection, RefusalReason::Idle, "not heard from while waiting for a quick match");
    }
    if (quickRoom) {
        Room& room = *quickRoom;
        quickRoom = nullptr;
        // The second player takes side 1 and gets the room's code before the match starts.
        takeSeat(id, peer, room, 1);
        online::encodeRoomOpened(room.code, message);
        send(id);
        ++counters.quickMatches;
        startMatch(room, now);
        return;
    }
    Room* room = newRoom(now);
    if (!room) {
        refuse(id, RefusalReason::ServerFull, "the server holds all the rooms it can: try later");
        return;
    }
    room->quick = true;
    quickRoom = room;
    takeSeat(id, peer, *room, 0);
    online::encodeRoomOpened(room->code, message);
    send(id);
    online::encodeWaiting(message);
    send(id);
}

// The player waiting for a quick match is still there: its connection is
// open and it pinged lately.
bool Hall::waitingQuickPlayerHeard(double now) {
    const auto found = peers.find(quickRoom->seats[0].connection);
    return found != peers.end() && now - found->second.lastHeard <= limits.quickMatchHeard;
}

// taken stays true while a side is away. Only leaveSeat before a match clears it.
void Hall::takeSeat(ConnectionId id, Peer& peer, Room& room, int side) {
    Seat& seat = room.seats[side];
    seat.connection = id;
    seat.taken = true;
    peer.room = &room;
    peer.side = side;
}

void Hall::startMatch(Room& room, double now) {
    room.playing = true;
    room.startedAt = now;
    // Each seat starts the match with a full resync allowance. One fresh world is encoded once,
    // and both sides start from that same state.
    for (Seat& seat : room.seats) seat.resyncs = Allowance::full(limits.resyncsAtOnce, now);
    room.world = makeWorld();
    room.world->encode(state);
    ++counters.matchesStarted;
    if (!recordFolder.empty()) {
        std::string problem;
        // The record is numbered by matchesStarted after the increment. A failure to open it is
        // only logged; the match goes on unrecorded.
        if (!room.record.open(recordFolder, room.code, counters.matchesStarted, problem)) {
            std::fprintf(stderr, "volley-server: cannot record the match: %s\n", problem.c_str());
        }
    }
    for (int side = 0; side < 2; ++side) {
        online::MatchStart start;
        start.side = sideOf(side);
        start.state = {state.data(), state.size()};
        sendStart(room, side, start);
    }
}

// A new token with every start, the player's only key back to its side:
// 64 bits of the kernel's random source.
void Hall::sendStart(Room& room, int side, const online::MatchStart& start) {
    Seat& seat = room.seats[side];
    // A new token replaces the old one at every start, so a token from an earlier start no longer
    // matches. The token is sent before MatchStart.
    seat.token = online::ReturnToken{randomSource()} << 32 | randomSource();
    online::encodeReturnToken(seat.token, message);
    send(seat.connection);
    online::encodeMatchStart(start, message);
    send(seat.connection);
}

// The returning player plays its side again from the tick after the last
// one the server confirmed as away; it gets the referee's state and its
// side's away ticks since, and its partner's ticks follow as usual.
void Hall::comeBack(ConnectionId id, Peer& peer, Room& room, int side) {
    Seat& seat = room.seats[side];
    const std::uint32_t stateTick = room.played;
    // played never passes either log's last tick, so resumeTick is at least stateTick + 1 and the
    // subtraction below cannot go negative. For example, with played 100 and the away log at 130,
    // resumeTick is 131 and ticks 101 to 130 are resent.
    const std::uint32_t resumeTick = seat.log.last() + 1;
    if (resumeTick - stateTick - 1 > online::kMaxCatchUpInputs) {
        refuse(id, RefusalReason::Lagging, "the match ran too far ahead to come back to");
        return;
    }
    takeSeat(id, peer, room, side);
    seat.away = false;
    seat.resumeTick = resumeTick;
    // The sent state covers the partner through stateTick, so the partner's inputs resume at
    // stateTick + 1. Both checksum fields are cleared so the returning player's checksums are
    // accepted again from the start.
    seat.partnerAcked = stateTick;
    seat.current = resumeTick - 1;
    seat.pendingChecksumTick = 0;
    seat.lastChecksumTick = 0;
    ++counters.playersBack;

    std::vector<std::uint8_t> awayTicks;
    for (std::uint32_t tick = stateTick + 1; tick < resumeTick; ++tick) awayTicks.push_back(seat.log.at(tick));
    room.world->encode(state);
    online::MatchStart start;
    start.side = sideOf(side);
    start.stateTick = stateTick;
    start.resumeTick = resumeTick;
    start.state = {state.data(), state.size()};
    start.ownInputs = {awayTicks.data(), awayTicks.size()};
    sendStart(room, side, start);
    // Sends the returning side its partner's ticks since stateTick.
    sendInputs(room, side);

    const Seat& partner = room.seats[1 - side];
    if (partner.connection) {
        online::encodePartner(online::PartnerNews::Back, message);
        send(partner.connection);
    }
}

void Hall::takeInputs(ConnectionId id, Peer& peer, const online::Inputs& in, double now) {
    if (!peer.room || !peer.room->playing) {
        refuse(id, RefusalReason::OutOfTurn, "inputs from a player in no match");
        return;
    }
    Room& room = *peer.room;
    const int side = peer.side;
    Seat& seat = room.seats[side];
    Seat& other = room.seats[1 - side];
    // The checks run in order: ack not past the partner's log, current not too far past it or past
    // the clock, no gap after the own log, and nothing before resumeTick or long confirmed.
    if (in.ack > other.log.last()) {
        refuse(id, RefusalReason::OutOfTurn, "acknowledges ticks it was never sent");
        return;
    }
    const std::uint64_t newest = std::uint64_t{other.log.last()} + limits.ticksAhead;
    if (in.current > newest) {
        refuse(id, RefusalReason::OutOfTurn, "inputs too far ahead of the partner's");
        return;
    }
    if (in.current > clockTick(room, now) + limits.ticksAheadOfClock) {
        refuse(id, RefusalReason::OutOfTurn, "inputs ahead of the match's clock");
        return;
    }
    if (in.count) {
        const std::uint32_t last = in.first + in.count - 1;
        if (in.first > seat.log.last() + 1) {
            refuse(id, RefusalReason::OutOfTurn, "inputs that skip ticks");
            return;
        }
        if (in.first < seat.resumeTick || std::uint64_t{in.first} + limits.ticksAhead < seat.log.last()) {
            refuse(id, RefusalReason::OutOfTurn, "inputs for ticks long confirmed");
            return;
        }
        // Ticks already held must match exactly; new ones are appended. For example, with the log
        // at 50, first 48 and count 5, ticks 48 to 50 are compared and 51 and 52 are appended.
        for (std::uint32_t tick = in.first; tick <= last; ++tick) {
            const std::uint8_t input = in.bytes[tick - in.first];
            if (tick <= seat.log.last()) {
                if (seat.log.at(tick) == input) continue;
                refuse(id, RefusalReason::OutOfTurn, "inputs that change a confirmed tick");
                return;
            }
            seat.log.append(input);
            ++counters.inputsConfirmed;
        }
    }
    // Both values only grow, so a late or repeated message cannot move them back.
    seat.partnerAcked = std::max(seat.partnerAcked, in.ack);
    seat.current = std::max(seat.current, in.current);
    room.lastActivity = now;
    playConfirmed(room, now);
    // Against an away partner, the away ticks are confirmed ahead of this player, played, and sent
    // back to this player. Otherwise the new ticks go to the partner.
    if (other.away) {
        confirmAway(room, 1 - side);
        playConfirmed(room, now);
        sendInputs(room, side);
    } else if (other.connection) {
        sendInputs(room, 1 - side);
    }
}

// The match's clock: its ticks since it started, at the players' rate.
std::uint64_t Hall::clockTick(const Room& room, double now) const {
    // Elapsed time below zero counts as zero. For example, 2 s after the start at 60 ticks a
    // second and clockSpeed 1 gives tick 120.
    return static_cast<std::uint64_t>(std::max(0.0, now - room.startedAt) * kTicksPerSecond * limits.clockSpeed);
}

void Hall::confirmAway(Room& room, int side) {
    Seat& away = room.seats[side];
    const Seat& player = room.seats[1 - side];
    // A player's tick runs at most a message's worth past the inputs it has
    // sent; a tick said beyond that would confirm the away side so far ahead
    // of the referee that its player could not come back.
    const std::uint32_t said = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(player.current, std::uint64_t{player.log.last()} + online::kMaxInputsPerMessage));
    // max keeps the own log's last tick when current is behind it. If kMaxInputsPerMessage were
    // 16, current 200 and log 180 give said 196 and until 211.
    const std::uint32_t until = std::max(said, player.log.last()) + kAwayLead;
    while (away.log.last() < until) {
        away.log.append(online::input::kAway);
        ++counters.inputsConfirmed;
    }
}

void Hall::playConfirmed(Room& room, double now) {
    // Only ticks both logs hold are played, each once, starting at played + 1.
    const std::uint32_t both = std::min(room.seats[0].log.last(), room.seats[1].log.last());
    while (room.played < both) {
        const std::uint32_t tick = room.played + 1;
        const std::uint8_t left = room.seats[0].log.at(tick);
        const std::uint8_t right = room.seats[1].log.at(tick);
        room.world->play(left, right);
        room.record.add(left, right);
        room.played = tick;
        if (tick % online::kChecksumEvery != 0) continue;
        // The newest sum moves to the front and the oldest kept one falls off the end.
        std::rotate(std::begin(room.sums), std::end(room.sums) - 1, std::end(room.sums));
        room.sums[0] = {tick, room.world->checksum()};
        for (int side = 0; side < 2; ++side) {
            Seat& seat = room.seats[side];
            // A checksum said before the referee reached its tick is compared now, once.
            if (seat.pendingChecksumTick == tick) {
                seat.pendingChecksumTick = 0;
                compareChecksum(room, side, tick, seat.pendingChecksum, now);
            }
        }
    }
}

// Each checksum tick once, in order: a game says each one once, and a
// checksum said again would cost the referee a resync each time.
void Hall::takeChecksum(ConnectionId id, Peer& peer, std::uint32_t tick, std::uint64_t sum, double now) {
    Seat* seat = peer.room && peer.room->playing ? &peer.room->seats[peer.side] : nullptr;
    if (!seat || tick == 0 || tick % online::kChecksumEvery != 0 || tick <= seat->lastChecksumTick) {
        refuse(id, RefusalReason::OutOfTurn, "a checksum out of turn");
        return;
    }
    seat->lastChecksumTick = tick;
    Room& room = *peer.room;
    if (tick > room.played) {
        // The referee has not got there yet: it compares when it does.
        seat->pendingChecksumTick = tick;
        seat->pendingChecksum = sum;
        return;
    }
    compareChecksum(room, peer.side, tick, sum, now);
}

void Hall::compareChecksum(Room& room, int side, std::uint32_t tick, std::uint64_t sum, double now) {
    // A tick no longer among the kept sums is neither compared nor counted.
    for (const RefereeSum& kept : room.sums) {
        if (kept.tick != tick) continue;
        ++counters.checksumsCompared;
        if (kept.sum != sum) resync(room, side, tick, now);
        return;
    }
}

// The referee's state to a side whose checksum differs, within the side's
// allowance; past it, the difference is only counted.
void Hall::resync(Room& room, int side, std::uint32_t tick, double now) {
    Seat& seat = room.seats[side];
    // The allowance is per seat and refills at resyncsPerMinute.
    if (!seat.resyncs.has(now, limits.resyncsPerMinute / 60.0, limits.resyncsAtOnce)) {
        ++counters.resyncsWithheld;
        return;
    }
    seat.resyncs.spend();
    ++counters.resyncs;
    std::fprintf(stderr, "volley-server: room %s: the %s side's state differs from the referee's at tick %u; resent\n",
                 online::roomCodeText(room.code).c_str(), side == 0 ? "left" : "right", tick);
    room.world->encode(state);
    online::Resync out;
    // The state is for the latest tick played, which can be later than the tick whose checksum
    // differed.
    out.tick = room.played;
    out.state = {state.data(), state.size()};
    online::encodeResync(out, message);
    send(seat.connection);
}

void Hall::sendInputs(Room& room, int to) {
    const Seat& receiver = room.seats[to];
    const Seat& sender = room.seats[1 - to];
    if (!receiver.connection) return;
    // The sender's log no longer holds the first tick the receiver still needs.
    if (receiver.partnerAcked + 1 < sender.log.oldest()) {
        refuse(receiver.connection, RefusalReason::Lagging, "too far behind the match to catch up");
        return;
    }
    online::Inputs out;
    out.ack = receiver.log.last();
    // Everything past the receiver's ack is sent again on every call, up to the cap. For example,
    // with partnerAcked 40 and the sender's log at 45, ticks 41 to 45 are sent.
    out.first = receiver.partnerAcked + 1;
    const std::uint32_t waiting = sender.log.last() - receiver.partnerAcked;
    out.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(waiting, online::kMaxInputsPerMessage));
    for (std::uint8_t i = 0; i < out.count; ++i) out.bytes[i] = sender.log.at(out.first + i);
    // current is never reported below the last confirmed tick.
    out.current = std::max(sender.current, sender.log.last());
    online::encodeInputs(out, message);
    send(receiver.connection);
}

void Hall::leaveSeat(Peer& peer, double now) {
    Room* room = peer.room;
    if (!room) return;
    const int side = peer.side;
    peer.room = nullptr;
    Seat& seat = room->seats[side];
    seat.connection = 0;
    Seat& other = room->seats[1 - side];
    // Before a match, the seat is simply freed; the room closes once neither seat is held.
    if (!room->playing) {
        if (room == quickRoom) quickRoom = nullptr;
        seat.taken = false;
        if (!other.connection) closeRoom(*room, "");
        return;
    }
    seat.away = true;
    // A checksum it said ahead of the referee may cover a tick whose input
    // it never sent; the computer plays that tick now, so the checksum says
    // nothing of the referee's world.
    seat.pendingChecksumTick = 0;
    ++counters.playersGone;
    // Both sides gone closes a playing room.
    if (!other.connection) {
        closeRoom(*room, "");
        return;
    }
    room->lastActivity = now;
    online::encodePartner(online::PartnerNews::Gone, message);
    send(other.connection);
    // The remaining player is told first, then the away side's ticks are confirmed, played and
    // sent to it.
    confirmAway(*room, side);
    playConfirmed(*room, now);
    sendInputs(*room, 1 - side);
}

void Hall::closeRoom(Room& room, const char* why) {
    // The ids are copied because erase destroys the Room. An empty why is sent as the refusal
    // text.
    ConnectionId inside[2] = {room.seats[0].connection, room.seats[1].connection};
    // Out of the room first, so that refusing them leaves it as it is.
    for (ConnectionId id : inside) {
        const auto found = peers.find(id);
        if (found != peers.end()) found->second.room = nullptr;
    }
    if (&room == quickRoom) quickRoom = nullptr;
    ++counters.roomsClosed;
    rooms.erase(online::roomCodeText(room.code));
    for (ConnectionId id : inside) {
        if (id) refuse(id, RefusalReason::Closed, why);
    }
}

void Hall::sweep(double now) {
    forgetFullAllowances(now);
    // Ids are gathered first because refuse erases from peers; the same holds for rooms and
    // closeRoom. Rooms closed by the refusals above are already gone before idle rooms are
    // gathered.
    std::vector<std::pair<ConnectionId, bool>> silent;
    for (const auto& [id, peer] : peers) {
        const bool inMatch = peer.room && peer.room->playing;
        const double quiet = now - peer.lastHeard;
        if (inMatch ? quiet > limits.silentInMatch : quiet > limits.idleOutsideMatch) {
            silent.emplace_back(id, inMatch);
        }
    }
    for (const auto& [id, inMatch] : silent) {
        refuse(id, RefusalReason::Idle, inMatch ? "not heard from for a second: the computer plays your side"
                                                : "nothing heard for a minute");
    }
    std::vector<Room*> idle;
    for (const auto& [code, room] : rooms) {
        if (now - room->lastActivity > limits.roomIdle) idle.push_back(room.get());
    }
    for (Room* room : idle) closeRoom(*room, "the room has been idle for minutes");
}

// Addresses whose wrong guesses would all be allowed again hold nothing to remember.
void Hall::forgetFullAllowances(double now) {
    for (auto it = wrongCodesFrom.begin(); it != wrongCodesFrom.end();) {
        it->second.fill(now, limits.wrongCodesPerMinute / 60.0, limits.wrongCodesAtOnce);
        // erase returns the next iterator, so the loop goes on from there.
        it = it->second.left >= limits.wrongCodesAtOnce ? wrongCodesFrom.erase(it) : std::next(it);
    }
}

void Hall::closeAll() {
    std::vector<ConnectionId> everyone;
    for (const auto& entry : peers) everyone.push_back(entry.first);
    // Ids are copied because each refusal erases from peers.
    for (ConnectionId id : everyone) refuse(id, RefusalReason::ShuttingDown, "the server is stopping");
}

// An unknown id is ignored, so a second refusal of the same peer neither counts nor sends. drop
// takes the peer's last heard time as its now.
void Hall::refuse(ConnectionId id, RefusalReason reason, const char* text) {
    const auto found = peers.find(id);
    if (found == peers.end()) return;
    ++counters.refusals[static_cast<int>(reason)];
    online::encodeRefused(reason, text, message);
    send(id);
    outbox.close(id);
    drop(id, found->second.lastHeard);
}

void Hall::drop(ConnectionId id, double now) {
    const auto found = peers.find(id);
    if (found == peers.end()) return;
    // The peer is erased before leaveSeat, so a room closing from here cannot refuse this peer
    // again.
    Peer peer = std::move(found->second);
    peers.erase(found);
    if (--connectionsFrom[peer.address] == 0) connectionsFrom.erase(peer.address);
    leaveSeat(peer, now);
}

// message is one shared buffer: each encode must be followed by its send before the next encode
// overwrites it.
void Hall::send(ConnectionId id) {
    ++counters.messagesOut;
    outbox.send(id, message);
}
