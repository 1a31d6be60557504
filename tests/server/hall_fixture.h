#pragma once

// The hall with no network: each player a connection number, what the hall
// sends each one kept in order, time set by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/protocol.h"
#include "server/counters.h"
#include "server/hall.h"
#include "server/input_chain_world.h"

using Bytes = std::vector<std::uint8_t>;

class RecordingOutbox : public Outbox {
public:
    void send(ConnectionId to, const Bytes& message) override { sent[to].push_back(message); }
    void close(ConnectionId connection) override { closed.insert(connection); }

    std::map<ConnectionId, std::deque<Bytes>> sent;
    std::set<ConnectionId> closed;
};

class HallTest : public ::testing::Test {
protected:
    explicit HallTest(Limits limits = Limits{}, std::string recordFolder = {},
                      std::optional<std::size_t> shard = std::nullopt)
        : hall(limits, counters, outbox, [] { return std::make_unique<InputChainWorld>(); },
               std::move(recordFolder), shard) {}

    void connect(ConnectionId id, const std::string& address = "127.0.0.1") { hall.opened(id, address, now); }
    void receive(ConnectionId id, const Bytes& bytes) { hall.received(id, bytes.data(), bytes.size(), now); }

    // The next message the hall sent `id`, decoded; the bytes stay in `held`
    // for the views into them. Fails the test when there is none. A return
    // token is passed over, kept in tokens[id].
    online::Message next(ConnectionId id) {
        online::Message message;
        auto& queue = outbox.sent[id];
        do {
            if (queue.empty()) {
                ADD_FAILURE() << "connection " << id << " was sent nothing more";
                return message;
            }
            held = queue.front();
            queue.pop_front();
            EXPECT_TRUE(online::decode(held.data(), held.size(), online::Direction::FromServer, message))
                << "the hall sent a message that does not decode";
            if (message.type == online::MessageType::ReturnToken) tokens[id] = message.token;
        } while (message.type == online::MessageType::ReturnToken);
        return message;
    }
    // `id` asks for its side back in the room of that code with that token.
    void comeBack(ConnectionId id, const online::RoomCode& code, online::ReturnToken token) {
        connect(id);
        Bytes bytes;
        online::encodeComeBack(code, token, bytes);
        receive(id, bytes);
    }
    bool nothingFor(ConnectionId id) { return outbox.sent[id].empty(); }
    void skipAll(ConnectionId id) { outbox.sent[id].clear(); }

    // Opens a room from `host` and joins it from `guest`; returns the code.
    online::RoomCode pair(ConnectionId host, ConnectionId guest) {
        connect(host);
        connect(guest);
        Bytes bytes;
        online::encodeOpenRoom(bytes);
        receive(host, bytes);
        const online::RoomCode code = next(host).code;
        online::encodeJoinRoom(code, bytes);
        receive(guest, bytes);
        EXPECT_EQ(next(host).type, online::MessageType::MatchStart);
        EXPECT_EQ(next(guest).type, online::MessageType::MatchStart);
        return code;
    }

    void sendInputs(ConnectionId id, std::uint32_t ack, std::uint32_t first, const Bytes& inputs,
                    std::uint32_t current = 0) {
        online::Inputs message;
        message.ack = ack;
        message.first = first;
        message.count = static_cast<std::uint8_t>(inputs.size());
        if (!inputs.empty()) std::memcpy(message.bytes.data(), inputs.data(), inputs.size());
        message.current = current ? current : first + static_cast<std::uint32_t>(inputs.size()) - 1;
        Bytes bytes;
        online::encodeInputs(message, bytes);
        receive(id, bytes);
    }

    std::uint64_t refusals(online::RefusalReason reason) const {
        return counters.refusals[static_cast<int>(reason)];
    }

    // Expects the next message to `id` to be a refusal for that reason, and
    // the connection closed.
    void expectRefused(ConnectionId id, online::RefusalReason reason) {
        const online::Message message = next(id);
        ASSERT_EQ(message.type, online::MessageType::Refused);
        EXPECT_EQ(message.refused.reason, reason)
            << std::string(reinterpret_cast<const char*>(message.refused.text.data), message.refused.text.size);
        EXPECT_TRUE(outbox.closed.count(id));
    }

    double now = 0.0;
    Counters counters;
    RecordingOutbox outbox;
    Hall hall;
    Bytes held;
    std::map<ConnectionId, online::ReturnToken> tokens;
};
