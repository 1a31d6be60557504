#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "cli/server_address.h"
#include "online/match_client.h"
#include "online/room_code.h"

// What volley-player is asked to do.
struct PlayerOptions {
    ServerAddress server;
    const char* caPath = nullptr;  // with wss://: a certificate trusted beside the system's
    online::MatchClient::Request request = online::MatchClient::Request::QuickMatch;
    online::RoomCode code{};
    online::ReturnToken token = 0;     // with --token: the side's way back
    const char* scriptPath = nullptr;  // keys a tick; none: nothing held
    bool computer = false;             // the computer plays our side
    std::uint32_t ticks = 0;           // the match's last tick; 0: no end
    double speed = 1.0;                // the clock's rate, in real time
    const char* tracePath = nullptr;   // the confirmed ticks' trace
    std::uint32_t leaveAt = 0;         // drop the connection at this tick; 0: never
    double timeout = 600.0;            // seconds of real time before giving up
};

extern const char* const kPlayerUsage;
void printPlayerHelp();
Request parsePlayerOptions(int argc, char** argv, PlayerOptions& options);
