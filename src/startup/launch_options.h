#pragma once

#include <cstdint>
#include <string>

#include "online/room_code.h"

// What the command line asks of the game: the local game, an answer without
// a window (--help, --version), hosting an online match or joining one.
struct LaunchOptions {
    enum class Mode { Local, Help, Version, Host, Join };
    static constexpr std::uint16_t kDefaultPort = 8000;

    Mode mode = Mode::Local;
    std::string listen = "0.0.0.0";  // --host: every address unless told
    std::string host;  // --join: the server's address or name
    std::uint16_t port = kDefaultPort;
    online::RoomCode code{};
};

// Reads argv into `options`; false, with why in `problem` (one sentence),
// for a command line the game does not take.
bool readLaunchOptions(int argc, char** argv, LaunchOptions& options, std::string& problem);

// Splits ADDRESS[:PORT] (an IPv6 address in brackets when a port follows).
bool readServerAddress(const std::string& text, std::string& host, std::uint16_t& port, std::string& problem);
