#pragma once

#include <cstdint>
#include <vector>

// A connection, as the rooms know it: a number the transport gave it.
using ConnectionId = std::uint64_t;

// Where the rooms' words go: the transport behind it sends each message as
// one WebSocket binary message, in order, and closes after the messages
// already handed to it.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void send(ConnectionId to, const std::vector<std::uint8_t>& message) = 0;
    virtual void close(ConnectionId connection) = 0;
};
