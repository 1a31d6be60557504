#pragma once

// A redis-server of the test's own, run as the test's user on a free port of
// 127.0.0.1 with nothing written to disk; stopped (killed, at the latest)
// when this object goes.
#include <cstdint>

class RedisProcess {
public:
    // Starts one on a free port and waits (ten seconds at most) until it
    // answers; port() is 0 when none could be started.
    RedisProcess();
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    std::uint16_t port() const { return listening; }
    // Kills it at once, as a crash would, and waits for it to end.
    void kill();
    // Starts it again on the same port, empty; false when it does not answer.
    bool restart();

private:
    bool startOn(std::uint16_t port);
    int pid = -1;
    std::uint16_t listening = 0;
};
