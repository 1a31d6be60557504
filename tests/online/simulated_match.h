#pragma once

// Two players' match drivers and the server's hall joined by a network that
// exists only in ticks: each way of each link delays its messages by a number
// of ticks drawn from a range, keeps their order, and now and then holds
// everything for a burst, as a lost TCP segment does. The referee plays the
// real game. Deterministic: every draw comes from the seed.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "online/match_client.h"
#include "online/match_driver.h"
#include "server/counters.h"
#include "server/game_world.h"
#include "server/hall.h"
#include "server/match_world.h"
#include "server/outbox.h"
#include "world/snapshot.h"

// The server's referee, which can be made to go wrong at one tick, for the resync.
class SpoilableReferee : public GameWorld {
public:
    using GameWorld::GameWorld;
    void play(std::uint8_t left, std::uint8_t right) override {
        GameWorld::play(left, right);
        ++played;
        if (played == spoilAt) game.players[0].score += 1;
    }

    std::uint32_t played = 0;
    std::uint32_t spoilAt = 0;  // 0: never
};

// One way of one link, in ticks.
struct LinkShape {
    int delayMin = 0, delayMax = 0;  // each message's delay
    double burstChance = 0.0;        // a burst starts at a tick with this chance
    int burstTicks = 0;              // and holds everything this long
};

class DelayLine {
public:
    DelayLine(LinkShape shape, std::uint32_t seed) : shape(shape), random(seed) {}

    void push(long now, std::vector<std::uint8_t> message) {
        std::uniform_int_distribution<int> delay(shape.delayMin, shape.delayMax);
        long due = std::max(now + delay(random), lastDue);  // in order
        lastDue = due;
        queue.push_back({due, std::move(message)});
    }
    // Called once a tick: may start a burst, which holds every message due
    // before its end until then.
    void tick(long now) {
        std::bernoulli_distribution burst(shape.burstChance);
        if (shape.burstTicks && burst(random)) heldUntil = std::max(heldUntil, now + shape.burstTicks);
    }
    bool pop(long now, std::vector<std::uint8_t>& message) {
        if (queue.empty() || queue.front().due > now || heldUntil > now) return false;
        message = std::move(queue.front().bytes);
        queue.pop_front();
        return true;
    }
    bool empty() const { return queue.empty(); }
    // The link is gone: what was on its way is lost.
    void clear() { queue.clear(); }

private:
    struct InFlight {
        long due;
        std::vector<std::uint8_t> bytes;
    };
    LinkShape shape;
    std::mt19937 random;
    std::deque<InFlight> queue;
    long lastDue = 0;
    long heldUntil = 0;
};

class SimulatedMatch : public Outbox {
public:
    struct Participant {
        Participant(online::MatchClient::Request request, const online::RoomCode& code, LinkShape up,
               LinkShape down, std::uint32_t seed, online::ReturnToken token)
            : driver(request, code, token), up(up, seed * 2 + 1), down(down, seed * 2 + 2), keys(seed) {}
        const online::MatchClient& client() const { return driver.client(); }
        online::MatchDriver driver;
        DelayLine up, down;  // to the server, from it
        ConnectionId id = 0;
        bool connected = false, closedByServer = false;
        std::mt19937 keys;
        std::uint8_t holding = 0;
        // Extra ticks of its clock: one every `fastEvery` ticks of the network's (0: none).
        int fastEvery = 0;
        std::vector<std::uint8_t> buffer;
    };

    SimulatedMatch()
        : hall(Limits{}, counters, *this, [this] {
              auto world = std::make_unique<SpoilableReferee>(kBallRadius);
              world->spoilAt = spoilRefereeAt;
              referees.push_back(world.get());
              return world;
          }) {}

    static constexpr double kBallRadius = 20.0;

    // A player that connects now (it says so after its uplink's delay); a
    // token for a request to come back.
    Participant& join(online::MatchClient::Request request, const online::RoomCode& code, LinkShape up,
                 LinkShape down, std::uint32_t seed, online::ReturnToken token = 0) {
        players.push_back(std::make_unique<Participant>(request, code, up, down, seed, token));
        Participant& player = *players.back();
        player.id = ++lastId;
        hall.opened(player.id, "127.0.0.1", now());
        player.connected = true;
        player.driver.linkOpened(now());
        return player;
    }

    // The player's connection drops, as a cable pulled: the server notices at once.
    void pullCable(Participant& player) {
        hall.closed(player.id, now());
        player.connected = false;
        player.driver.linkClosed("pulled");
    }

    // The player takes its side back on a new link, joining its room again.
    void reconnect(Participant& player) {
        player.id = ++lastId;
        hall.opened(player.id, "127.0.0.1", now());
        player.connected = true;
        player.closedByServer = false;
        player.up.clear();
        player.down.clear();
        player.driver.rejoin();
        player.driver.linkOpened(now());
    }

    // One tick of the network: messages due arrive, each player's clock ticks
    // (with keys from its own random source unless `keysOf` gives them), and
    // what they send goes on its way.
    void tick(const std::function<std::uint8_t(Participant&)>& keysOf = {}) {
        ++ticks;
        for (auto& owned : players) {
            Participant& player = *owned;
            player.up.tick(ticks);
            player.down.tick(ticks);
            while (player.up.pop(ticks, player.buffer)) {
                if (player.connected) hall.received(player.id, player.buffer.data(), player.buffer.size(), now());
            }
            while (player.down.pop(ticks, player.buffer)) {
                player.driver.received(player.buffer.data(), player.buffer.size(), now());
            }
            if (player.closedByServer && player.down.empty() && player.connected) {
                player.connected = false;
                player.driver.linkClosed("closed by the server");
            }
            const int clockTicks = player.fastEvery && ticks % player.fastEvery == 0 ? 2 : 1;
            for (int i = 0; i < clockTicks; ++i) {
                const std::uint8_t input = keysOf ? keysOf(player) : randomKeys(player);
                player.driver.tick(input, now());
            }
            while (player.driver.takeOutgoing(player.buffer)) player.up.push(ticks, std::move(player.buffer));
        }
        if (ticks % 30 == 0) hall.sweep(now());
    }

    // Runs until every player still connected has settled at lastTick, or
    // `limit` ticks have passed; true when they settled.
    bool playTo(std::uint32_t lastTick, long limit) {
        for (auto& player : players) player->driver.stopAt(lastTick);
        for (long t = 0; t < limit; ++t) {
            bool allSettled = true;
            for (auto& player : players) allSettled = allSettled && (!player->connected || player->driver.settled());
            if (allSettled) return true;
            tick();
        }
        return false;
    }

    double now() const { return static_cast<double>(ticks) / 120.0; }

    void send(ConnectionId to, const std::vector<std::uint8_t>& message) override {
        for (auto& player : players) {
            if (player->id == to) player->down.push(ticks, message);
        }
    }
    void close(ConnectionId connection) override {
        for (auto& player : players) {
            if (player->id == connection) player->closedByServer = true;
        }
    }

    static std::uint8_t randomKeys(Participant& player) {
        // Keys held for a few ticks at a time, as a person's are; now and
        // then a tap of the computer switch.
        if (player.keys() % 8 == 0) player.holding = static_cast<std::uint8_t>(player.keys() % 8);
        if (player.keys() % 1500 == 0) return online::input::kComputerSwitch;
        return player.holding;
    }

    std::uint32_t spoilRefereeAt = 0;
    Counters counters;
    Hall hall;
    std::vector<SpoilableReferee*> referees;
    std::vector<std::unique_ptr<Participant>> players;
    long ticks = 0;
    ConnectionId lastId = 0;
};
