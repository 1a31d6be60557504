#pragma once

#include <cstdint>
#include <string>

#include "cli/server_address.h"
#include "online/room_code.h"

// What the command line asks of the game: the local game, an answer without
// a window (--help, --version), hosting an online match or joining one.
struct LaunchOptions {
    enum class Mode { Local, Help, Version, Host, Join };
    static constexpr std::uint16_t kDefaultPort = ServerAddress::kBarePort;

    Mode mode = Mode::Local;
    std::string listen = "0.0.0.0";  // --host: every address unless told
    std::uint16_t port = kDefaultPort;  // --host
    ServerAddress server;  // --join
    online::RoomCode code{};
    std::string caFile;  // --join --ca: a certificate trusted beside the system's
};

// Reads argv into `options`; false, with why in `problem` (one sentence),
// for a command line the game does not take.
bool readLaunchOptions(int argc, char** argv, LaunchOptions& options, std::string& problem);
