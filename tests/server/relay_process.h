#pragma once

// The tests' delaying relay (tools/net/relay.py) as a child process: started
// in front of a port of 127.0.0.1, it says where it listens, and it stops
// when its standard input closes, at the latest when this object goes.
#include <cstdint>
#include <string>
#include <vector>

class RelayProcess {
public:
    // Starts `python3 relay.py --target PORT ARGUMENTS...`; port() is 0 when
    // it could not be started.
    RelayProcess(std::uint16_t target, const std::vector<std::string>& arguments);
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    std::uint16_t port() const { return listening; }

private:
    int pid = -1;
    int input = -1;  // the relay's standard input: closing it stops the relay
    std::uint16_t listening = 0;
};
