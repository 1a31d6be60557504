// The online match client (src/online/match_client.h) for JavaScript: the
// script that owns the WebSocket and the clock calls in with what happened
// and takes the messages to send. The page (and, for the tests, Node) uses
// these few functions:
//   onlineStart(request, code)       0 open a room, 1 join CODE, 2 quick match
//   onlineConnected(now)             the socket is open
//   onlineReceived(bytes, size, now) one binary message from the server
//   onlineDisconnected()             the socket closed
//   onlineTick(input, now)           a tick of the 120 Hz clock with the local input
//   onlineTakeOutgoing()             the next message's length (its bytes at
//                                    onlineOutgoing()), or -1 when none waits
//   onlineStatus()                   the match as JSON text
// with onlineInputFromCodes, onlineStopAt, onlineSettled and onlineLeave
// beside them. Times are seconds of the caller's clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "web/match_status.h"
#include "online/match_client.h"
#include "online/side_keys.h"

namespace {

std::unique_ptr<online::MatchClient> client;
std::vector<std::uint8_t> outgoing;  // the message last taken
std::string status;

}  // namespace

extern "C" {

// False when the code is not one (for a join).
EMSCRIPTEN_KEEPALIVE int onlineStart(int request, const char* code) {
    online::RoomCode room{};
    if (request == 1 && !online::readRoomCode(code ? code : "", room)) return 0;
    const auto kind = request == 0   ? online::MatchClient::Request::OpenRoom
                      : request == 1 ? online::MatchClient::Request::JoinRoom
                                     : online::MatchClient::Request::QuickMatch;
    client = std::make_unique<online::MatchClient>(kind, room);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void onlineConnected(double now) { client->connected(now); }

EMSCRIPTEN_KEEPALIVE void onlineReceived(const std::uint8_t* bytes, int size, double now) {
    client->received(bytes, static_cast<std::size_t>(size), now);
}

EMSCRIPTEN_KEEPALIVE void onlineDisconnected() { client->disconnected("the socket closed"); }

// 0 no match running, 1 a tick played, 2 held, 3 skipped.
EMSCRIPTEN_KEEPALIVE int onlineTick(int input, double now) {
    return static_cast<int>(client->tick(static_cast<std::uint8_t>(input), now));
}

// The input byte the key codes held say for our side.
EMSCRIPTEN_KEEPALIVE int onlineInputFromCodes(const int* codes, int count) {
    return online::inputFromKeys([codes, count](int code) {
        for (int i = 0; i < count; ++i) {
            if (codes[i] == code) return true;
        }
        return false;
    });
}

EMSCRIPTEN_KEEPALIVE int onlineTakeOutgoing() {
    return client->takeOutgoing(outgoing) ? static_cast<int>(outgoing.size()) : -1;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* onlineOutgoing() { return outgoing.data(); }

EMSCRIPTEN_KEEPALIVE void onlineStopAt(std::uint32_t lastTick) { client->stopAt(lastTick); }
EMSCRIPTEN_KEEPALIVE int onlineSettled() { return client->settled(); }
EMSCRIPTEN_KEEPALIVE void onlineLeave() { client->leave(); }

// The match as JSON (match_status.h).
EMSCRIPTEN_KEEPALIVE const char* onlineStatus() {
    status = matchStatusJson(*client);
    return status.c_str();
}

}  // extern "C"
