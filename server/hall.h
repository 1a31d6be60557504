#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "online/protocol.h"
#include "server/allowance.h"
#include "server/counters.h"
#include "server/input_log.h"
#include "server/match_record.h"
#include "server/match_world.h"
#include "server/outbox.h"
#include "server/server_limits.h"

// What the hall holds now, for /metrics. Rooms by phase rather than a number
// per room: a label per room code would make a series for every room ever
// opened, which Prometheus keeps for hours; phases are three.
struct HallGauges {
    std::size_t rooms = 0;
    std::size_t waiting = 0;      // not started: a player waits for another
    std::size_t playing = 0;      // a match with both players in it
    std::size_t partnerAway = 0;  // a match whose other side the computer plays
    std::size_t players = 0;      // WebSocket connections, in a room or not
    std::size_t seated = 0;       // ... of them in a room
};

// The rooms and the players in them, with no socket and no clock: the
// transport hands it each connection, message and close with the time, and
// it answers through the Outbox. Everything the server decides is here.
class Hall {
public:
    // recordFolder empty: no records. With a shard (below
    // online::kRoomCodeShards), every code the hall opens is of that shard.
    Hall(const Limits& limits, Counters& counters, Outbox& outbox, MatchWorldMaker makeWorld,
         std::string recordFolder = {}, std::optional<std::size_t> shard = std::nullopt);
    ~Hall();
    Hall(const Hall&) = delete;
    Hall& operator=(const Hall&) = delete;

    // A connection from an address (its key, address_key.h: an IPv6 client
    // counts by its /64). One past the limit for that address is refused.
    void opened(ConnectionId connection, const std::string& address, double now);
    void received(ConnectionId connection, const std::uint8_t* bytes, std::size_t size, double now);
    // The WebSocket layer dropped a message too long to read.
    void tooLong(ConnectionId connection);
    // A ping, pong or close frame: it costs the server as a message does.
    void controlFrame(ConnectionId connection, double now);
    // More bytes in a second than a second of messages takes.
    void sentTooMuch(ConnectionId connection);
    // The connection is closed, whoever closed it.
    void closed(ConnectionId connection, double now);
    // Players not heard from, idle connections and rooms: run it a few times a second.
    void sweep(double now);
    // Refuses every connection, for a server that stops.
    void closeAll();

    // A room with no one in it yet, for a host who joins it with its code
    // like anyone (the first to join plays the left side).
    online::RoomCode openRoomForHost(double now);

    std::size_t roomCount() const { return rooms.size(); }
    std::size_t connectionCount() const { return peers.size(); }
    // Counted as asked: a walk over the rooms, once a scrape, costs the
    // messages nothing.
    HallGauges gauges() const;

private:
    struct Seat {
        ConnectionId connection = 0;  // 0: nobody in it now
        bool taken = false;           // someone has sat in it
        bool away = false;            // its player left a match going on
        online::ReturnToken token = 0;  // its player's key back to it, once gone
        InputLog log;
        std::uint32_t partnerAcked = 0;  // the partner's highest tick the player has
        std::uint32_t current = 0;       // the player's own tick, as it last said
        std::uint32_t resumeTick = 1;    // its first tick of its own since it sat down
        std::uint32_t pendingChecksumTick = 0;  // a checksum ahead of the referee
        std::uint64_t pendingChecksum = 0;
        std::uint32_t lastChecksumTick = 0;     // each checksum tick is said once
        Allowance resyncs;
    };
    // The referee's checksums at the last few checksum ticks.
    struct RefereeSum {
        std::uint32_t tick = 0;
        std::uint64_t sum = 0;
    };
    struct Room {
        online::RoomCode code{};
        bool quick = false;
        bool playing = false;
        Seat seats[2];
        std::unique_ptr<MatchWorld> world;
        std::uint32_t played = 0;  // ticks the referee has played
        RefereeSum sums[4];
        double lastActivity = 0.0;
        double startedAt = 0.0;  // when the match's clock was at tick 0
        MatchRecord record;
    };
    struct Peer {
        std::string address;
        Room* room = nullptr;
        int side = -1;
        double lastHeard = 0.0;
        double allowance = 0.0;  // messages it may still send now
    };
    using RoomKey = std::string;

    bool spendMessage(ConnectionId id, Peer& peer, double now);
    void handle(ConnectionId id, Peer& peer, const online::Message& message, double now);
    void openRoom(ConnectionId id, Peer& peer, double now);
    void joinRoom(ConnectionId id, Peer& peer, const online::RoomCode& code, double now);
    void comeBackTo(ConnectionId id, Peer& peer, const online::RoomCode& code, online::ReturnToken token,
                    double now);
    bool mayGuessCode(ConnectionId id, Peer& peer, double now);
    void refuseCode(ConnectionId id, Peer& peer);
    void sendStart(Room& room, int side, const online::MatchStart& start);
    void quickMatch(ConnectionId id, Peer& peer, double now);
    bool waitingQuickPlayerHeard(double now);
    void takeSeat(ConnectionId id, Peer& peer, Room& room, int side);
    void startMatch(Room& room, double now);
    std::uint64_t clockTick(const Room& room, double now) const;
    void comeBack(ConnectionId id, Peer& peer, Room& room, int side);
    void takeInputs(ConnectionId id, Peer& peer, const online::Inputs& inputs, double now);
    void takeChecksum(ConnectionId id, Peer& peer, std::uint32_t tick, std::uint64_t sum, double now);
    void compareChecksum(Room& room, int side, std::uint32_t tick, std::uint64_t sum, double now);
    void resync(Room& room, int side, std::uint32_t tick, double now);
    void playConfirmed(Room& room, double now);
    void confirmAway(Room& room, int side);
    void sendInputs(Room& room, int to);
    void leaveSeat(Peer& peer, double now);
    void closeRoom(Room& room, const char* why);
    void forgetFullAllowances(double now);
    Room* newRoom(double now);
    void refuse(ConnectionId id, online::RefusalReason reason, const char* text);
    void drop(ConnectionId id, double now);
    void send(ConnectionId id);

    Limits limits;
    Counters& counters;
    Outbox& outbox;
    MatchWorldMaker makeWorld;
    std::string recordFolder;
    std::optional<std::size_t> shard;
    std::random_device randomSource;  // the kernel's: codes and tokens nobody can guess
    std::unordered_map<ConnectionId, Peer> peers;
    std::unordered_map<std::string, std::size_t> connectionsFrom;
    std::unordered_map<std::string, Allowance> wrongCodesFrom;  // addresses that guessed lately
    std::unordered_map<RoomKey, std::unique_ptr<Room>> rooms;
    Room* quickRoom = nullptr;  // a quick match waiting for its second player
    std::vector<std::uint8_t> message;  // the one being written
    std::vector<std::uint8_t> state;
};
