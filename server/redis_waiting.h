#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/shared_waiting.h"

namespace boost::asio {
class io_context;
}

// The quick match's shared waiting list in a Redis server, through hiredis's
// asynchronous API on the server's own Asio loop: nothing waits for Redis.
// The process registers itself with an expiry of a few seconds, renewed every
// second; a room is handed out only while its process is registered. Redis
// down: every question is answered as if the list were empty (the quick match
// pairs within this process), the log says so once, and once again when Redis
// answers; rooms offered meanwhile are offered again then.
class RedisWaiting : public SharedWaiting {
public:
    // `clock`: the server's time, passed with each answer.
    RedisWaiting(boost::asio::io_context& context, std::string host, std::uint16_t port,
                 std::function<double()> clock);
    ~RedisWaiting() override;
    RedisWaiting(const RedisWaiting&) = delete;
    RedisWaiting& operator=(const RedisWaiting&) = delete;

    // Connects, and keeps the registration (and the connection) up from then on.
    void start();
    // Lets go of the connection: no answer comes after it.
    void stop();
    // Redis answered the last connection and it is open.
    bool connected() const;
    // This process's name in the list.
    const std::string& processId() const;

    void offer(const online::RoomCode& code) override;
    void withdraw(const online::RoomCode& code) override;
    void take(TakeAnswer answer) override;
    void claim(const online::RoomCode& code, ClaimAnswer answer) override;
    void giveBack(const std::string& entry) override;

    struct Impl;  // hiredis and Asio, known to redis_waiting.cpp alone

private:
    std::unique_ptr<Impl> impl;
};
