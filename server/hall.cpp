#include "server/hall.h"

#include <algorithm>
#include <cstdio>

using online::Message;
using online::MessageType;
using online::RefusalReason;

namespace {

// How far ahead of the remaining player's own tick the server confirms a
// gone player's side as away: the remaining player then never waits for it.
constexpr std::uint32_t kAwayLead = 15;

online::Side sideOf(int side) { return side == 0 ? online::Side::Left : online::Side::Right; }

}  // namespace

Hall::Hall(const Limits& limits, Counters& counters, Outbox& outbox, MatchWorldMaker makeWorld,
           std::string recordFolder)
    : limits(limits),
      counters(counters),
      outbox(outbox),
      makeWorld(std::move(makeWorld)),
      recordFolder(std::move(recordFolder)) {}

Hall::~Hall() = default;

void Hall::opened(ConnectionId id, const std::string& address, double now) {
    Peer& peer = peers[id];
    peer.address = address;
    peer.lastHeard = now;
    peer.allowance = limits.messagesPerSecond;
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

void Hall::tooLong(ConnectionId id) {
    ++counters.oversizedFrames;
    refuse(id, RefusalReason::MessageTooLong, "message too long");
}

void Hall::controlFrame(ConnectionId id, double now) {
    const auto found = peers.find(id);
    if (found != peers.end()) spendMessage(id, found->second, now);
}

void Hall::sentTooMuch(ConnectionId id) {
    refuse(id, RefusalReason::TooManyMessages, "too many bytes in a second");
}

void Hall::closed(ConnectionId id, double now) { drop(id, now); }

// Each message spends one of a second's allowance, which fills again over a
// second; false when none is left, and the player is refused.
bool Hall::spendMessage(ConnectionId id, Peer& peer, double now) {
    peer.allowance = std::min(limits.messagesPerSecond,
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
                              in.type == MessageType::QuickMatch;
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
        case MessageType::Inputs:
            takeInputs(id, peer, in.inputs, now);
            return;
        case MessageType::Checksum:
            takeChecksum(id, peer, in.tick, in.checksum);
            return;
        case MessageType::Ping:
            online::encodePong(in.nonce, message);
            send(id);
            return;
        case MessageType::Leave:
            outbox.close(id);
            drop(id, now);
            return;
        default:
            refuse(id, RefusalReason::Malformed, "a message only the server sends");
            return;
    }
}

Hall::Room* Hall::newRoom(double now) {
    if (rooms.size() >= limits.rooms) return nullptr;
    auto room = std::make_unique<Room>();
    // 31^7 codes: a repeat is rare, but two rooms never share one.
    do {
        room->code = online::makeRoomCode(randomSource);
    } while (rooms.count(online::roomCodeText(room->code)));
    room->lastActivity = now;
    Room* made = room.get();
    rooms.emplace(online::roomCodeText(made->code), std::move(room));
    ++counters.roomsOpened;
    return made;
}

online::RoomCode Hall::openRoomForHost(double now) {
    Room* room = newRoom(now);
    return room ? room->code : online::RoomCode{};
}

void Hall::openRoom(ConnectionId id, Peer& peer, double now) {
    Room* room = newRoom(now);
    if (!room) {
        refuse(id, RefusalReason::ServerFull, "the server holds all the rooms it can: try later");
        return;
    }
    takeSeat(id, peer, *room, 0);
    online::encodeRoomOpened(room->code, message);
    send(id);
}

void Hall::joinRoom(ConnectionId id, Peer& peer, const online::RoomCode& code, double now) {
    const auto found = rooms.find(online::roomCodeText(code));
    if (found == rooms.end()) {
        refuse(id, RefusalReason::NoSuchRoom, "no room has that code");
        return;
    }
    Room& room = *found->second;
    room.lastActivity = now;
    for (int side = 0; side < 2; ++side) {
        if (room.playing && room.seats[side].away) {
            comeBack(id, peer, room, side);
            return;
        }
        if (!room.playing && !room.seats[side].connection) {
            takeSeat(id, peer, room, side);
            if (room.seats[1 - side].connection) {
                startMatch(room);
            } else {
                online::encodeWaiting(message);
                send(id);
            }
            return;
        }
    }
    refuse(id, RefusalReason::RoomFull, "both sides of that room are taken");
}

void Hall::quickMatch(ConnectionId id, Peer& peer, double now) {
    if (quickRoom) {
        Room& room = *quickRoom;
        quickRoom = nullptr;
        takeSeat(id, peer, room, 1);
        online::encodeRoomOpened(room.code, message);
        send(id);
        ++counters.quickMatches;
        startMatch(room);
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

void Hall::takeSeat(ConnectionId id, Peer& peer, Room& room, int side) {
    Seat& seat = room.seats[side];
    seat.connection = id;
    seat.taken = true;
    peer.room = &room;
    peer.side = side;
}

void Hall::startMatch(Room& room) {
    room.playing = true;
    room.world = makeWorld();
    room.world->encode(state);
    ++counters.matchesStarted;
    if (!recordFolder.empty()) {
        std::string problem;
        if (!room.record.open(recordFolder, room.code, counters.matchesStarted, problem)) {
            std::fprintf(stderr, "volley-server: cannot record the match: %s\n", problem.c_str());
        }
    }
    for (int side = 0; side < 2; ++side) {
        online::MatchStart start;
        start.side = sideOf(side);
        start.state = {state.data(), state.size()};
        online::encodeMatchStart(start, message);
        send(room.seats[side].connection);
    }
}

// The returning player plays its side again from the tick after the last
// one the server confirmed as away; it gets the referee's state and its
// side's away ticks since, and its partner's ticks follow as usual.
void Hall::comeBack(ConnectionId id, Peer& peer, Room& room, int side) {
    Seat& seat = room.seats[side];
    const std::uint32_t stateTick = room.played;
    const std::uint32_t resumeTick = seat.log.last() + 1;
    if (resumeTick - stateTick - 1 > online::kMaxCatchUpInputs) {
        refuse(id, RefusalReason::Lagging, "the match ran too far ahead to come back to");
        return;
    }
    takeSeat(id, peer, room, side);
    seat.away = false;
    seat.resumeTick = resumeTick;
    seat.partnerAcked = stateTick;
    seat.current = resumeTick - 1;
    seat.pendingChecksumTick = 0;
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
    online::encodeMatchStart(start, message);
    send(id);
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
    if (in.ack > other.log.last()) {
        refuse(id, RefusalReason::OutOfTurn, "acknowledges ticks it was never sent");
        return;
    }
    const std::uint64_t newest = std::uint64_t{other.log.last()} + limits.ticksAhead;
    if (in.current > newest) {
        refuse(id, RefusalReason::OutOfTurn, "inputs too far ahead of the partner's");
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
    seat.partnerAcked = std::max(seat.partnerAcked, in.ack);
    seat.current = std::max(seat.current, in.current);
    room.lastActivity = now;
    playConfirmed(room);
    if (other.away) {
        confirmAway(room, 1 - side);
        playConfirmed(room);
        sendInputs(room, side);
    } else if (other.connection) {
        sendInputs(room, 1 - side);
    }
}

void Hall::confirmAway(Room& room, int side) {
    Seat& away = room.seats[side];
    const Seat& player = room.seats[1 - side];
    const std::uint32_t until = std::max(player.current, player.log.last()) + kAwayLead;
    while (away.log.last() < until) {
        away.log.append(online::input::kAway);
        ++counters.inputsConfirmed;
    }
}

void Hall::playConfirmed(Room& room) {
    const std::uint32_t both = std::min(room.seats[0].log.last(), room.seats[1].log.last());
    while (room.played < both) {
        const std::uint32_t tick = room.played + 1;
        const std::uint8_t left = room.seats[0].log.at(tick);
        const std::uint8_t right = room.seats[1].log.at(tick);
        room.world->play(left, right);
        room.record.add(left, right);
        room.played = tick;
        if (tick % online::kChecksumEvery != 0) continue;
        std::rotate(std::begin(room.sums), std::end(room.sums) - 1, std::end(room.sums));
        room.sums[0] = {tick, room.world->checksum()};
        for (int side = 0; side < 2; ++side) {
            Seat& seat = room.seats[side];
            if (seat.pendingChecksumTick == tick) {
                seat.pendingChecksumTick = 0;
                compareChecksum(room, side, tick, seat.pendingChecksum);
            }
        }
    }
}

void Hall::takeChecksum(ConnectionId id, Peer& peer, std::uint32_t tick, std::uint64_t sum) {
    if (!peer.room || !peer.room->playing || tick == 0 || tick % online::kChecksumEvery != 0) {
        refuse(id, RefusalReason::OutOfTurn, "a checksum out of turn");
        return;
    }
    Room& room = *peer.room;
    if (tick > room.played) {
        // The referee has not got there yet: it compares when it does.
        room.seats[peer.side].pendingChecksumTick = tick;
        room.seats[peer.side].pendingChecksum = sum;
        return;
    }
    compareChecksum(room, peer.side, tick, sum);
}

void Hall::compareChecksum(Room& room, int side, std::uint32_t tick, std::uint64_t sum) {
    for (const RefereeSum& kept : room.sums) {
        if (kept.tick != tick) continue;
        ++counters.checksumsCompared;
        if (kept.sum == sum) return;
        ++counters.resyncs;
        std::fprintf(stderr, "volley-server: room %s: the %s side's state differs from the referee's at tick %u; resent\n",
                     online::roomCodeText(room.code).c_str(), side == 0 ? "left" : "right", tick);
        room.world->encode(state);
        online::Resync resync;
        resync.tick = room.played;
        resync.state = {state.data(), state.size()};
        online::encodeResync(resync, message);
        send(room.seats[side].connection);
        return;
    }
}

void Hall::sendInputs(Room& room, int to) {
    const Seat& receiver = room.seats[to];
    const Seat& sender = room.seats[1 - to];
    if (!receiver.connection) return;
    if (receiver.partnerAcked + 1 < sender.log.oldest()) {
        refuse(receiver.connection, RefusalReason::Lagging, "too far behind the match to catch up");
        return;
    }
    online::Inputs out;
    out.ack = receiver.log.last();
    out.first = receiver.partnerAcked + 1;
    const std::uint32_t waiting = sender.log.last() - receiver.partnerAcked;
    out.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(waiting, online::kMaxInputsPerMessage));
    for (std::uint8_t i = 0; i < out.count; ++i) out.bytes[i] = sender.log.at(out.first + i);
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
    if (!room->playing) {
        if (room == quickRoom) quickRoom = nullptr;
        seat.taken = false;
        if (!other.connection) closeRoom(*room, "");
        return;
    }
    seat.away = true;
    ++counters.playersGone;
    if (!other.connection) {
        closeRoom(*room, "");
        return;
    }
    room->lastActivity = now;
    online::encodePartner(online::PartnerNews::Gone, message);
    send(other.connection);
    confirmAway(*room, side);
    playConfirmed(*room);
    sendInputs(*room, 1 - side);
}

void Hall::closeRoom(Room& room, const char* why) {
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

void Hall::closeAll() {
    std::vector<ConnectionId> everyone;
    for (const auto& entry : peers) everyone.push_back(entry.first);
    for (ConnectionId id : everyone) refuse(id, RefusalReason::ShuttingDown, "the server is stopping");
}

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
    Peer peer = std::move(found->second);
    peers.erase(found);
    if (--connectionsFrom[peer.address] == 0) connectionsFrom.erase(peer.address);
    leaveSeat(peer, now);
}

void Hall::send(ConnectionId id) {
    ++counters.messagesOut;
    outbox.send(id, message);
}
