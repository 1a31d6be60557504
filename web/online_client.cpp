// The online match (src/online/match_driver.h) for JavaScript: the script
// that owns the WebSocket and the clock calls in with what happened and takes
// the messages to send. Node's headless player (web/player.js) uses these
// few functions:
//   onlineNumbers()                  the numbers a script needs, as JSON (match_numbers.h)
//   onlineStart(request, code, token) a request of onlineNumbers()'s "requests"; CODE for a
//                                    join, and a token (16 hex digits, or empty) to come back
//   onlineConnected(now)             the socket is open
//   onlineReceived(bytes, size, now) one binary message from the server
//   onlineDisconnected()             the socket closed
//   onlineLinkPath()                 the target a socket opens at ("/" or "/?room=CODE")
//   onlineNewLink()                  1, once, when the match wants a new socket at that path
//   onlineTickDue(now)               1 when the match's 120 Hz clock has a tick due
//   onlineTick(input, now)           a tick of that clock with the local input
//   onlineTakeOutgoing()             the next message's length (its bytes at
//                                    onlineOutgoing()), or -1 when none waits
//   onlineNews()                     the turns of the match since last asked, as JSON
//   onlineStatus()                   the match as JSON text
// with onlineInputFromCodes, onlineComputerInput, onlineStopAt, onlineSettled
// and onlineLeave beside them. Times are seconds of the caller's clock; a clock
// run faster than real time says how much faster with onlineClockSpeed(speed).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "online/match_driver.h"
#include "online/side_keys.h"
#include "web/match_numbers.h"
#include "web/match_status.h"

namespace {

std::unique_ptr<online::MatchDriver> driver;
std::vector<std::uint8_t> outgoing;  // the message last taken
std::string text;                    // the JSON last asked for

const char* keep(std::string words) {
    text = std::move(words);
    return text.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* onlineNumbers() { return keep(matchNumbersJson()); }

// False when the request, the code (for a join) or the token is not one. A
// join with a token takes back the side this player left.
EMSCRIPTEN_KEEPALIVE int onlineStart(int request, const char* code, const char* token) {
    online::MatchClient::Request kind{};
    if (!requestFromNumber(request, kind)) return 0;
    online::RoomCode room{};
    if (kind == online::MatchClient::Request::JoinRoom && !online::readRoomCode(code ? code : "", room)) return 0;
    online::ReturnToken returnToken = 0;
    if (token && *token) {
        char* end = nullptr;
        returnToken = std::strtoull(token, &end, 16);
        if (kind != online::MatchClient::Request::JoinRoom || std::strlen(token) != 16 || *end != '\0') return 0;
        kind = online::MatchClient::Request::ComeBack;
    }
    driver = std::make_unique<online::MatchDriver>(kind, room, returnToken);
    return 1;
}

// 1, once, when the match wants a new socket (a quick match sent to a room
// elsewhere): the caller lets the old one go and opens one at onlineLinkPath().
EMSCRIPTEN_KEEPALIVE int onlineNewLink() { return driver->takeNewLink(); }

// The target a socket of this match opens at: a join names its room.
EMSCRIPTEN_KEEPALIVE const char* onlineLinkPath() { return keep(driver->linkPath()); }

EMSCRIPTEN_KEEPALIVE void onlineConnected(double now) { driver->linkOpened(now); }

EMSCRIPTEN_KEEPALIVE void onlineReceived(const std::uint8_t* bytes, int size, double now) {
    driver->received(bytes, static_cast<std::size_t>(size), now);
}

EMSCRIPTEN_KEEPALIVE void onlineDisconnected() { driver->linkClosed("the socket closed"); }

EMSCRIPTEN_KEEPALIVE int onlineTickDue(double now) { return driver->tickDue(now); }

// 0 no match running, 1 a tick played, 2 held, 3 skipped.
EMSCRIPTEN_KEEPALIVE int onlineTick(int input, double now) {
    return static_cast<int>(driver->tick(static_cast<std::uint8_t>(input), now));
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

// The input that hands our side to the computer and keeps it there.
EMSCRIPTEN_KEEPALIVE int onlineComputerInput() { return driver->computerInput(); }

EMSCRIPTEN_KEEPALIVE int onlineTakeOutgoing() {
    return driver->takeOutgoing(outgoing) ? static_cast<int>(outgoing.size()) : -1;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* onlineOutgoing() { return outgoing.data(); }

EMSCRIPTEN_KEEPALIVE void onlineStopAt(std::uint32_t lastTick) { driver->stopAt(lastTick); }
EMSCRIPTEN_KEEPALIVE void onlineClockSpeed(double timesRealTime) { driver->setClockSpeed(timesRealTime); }
EMSCRIPTEN_KEEPALIVE int onlineSettled() { return driver->settled(); }
EMSCRIPTEN_KEEPALIVE void onlineLeave() { driver->leave(); }

// {"code", "playing", "partnerGone", "partnerBack", "ended"}: each true once.
EMSCRIPTEN_KEEPALIVE const char* onlineNews() {
    const online::MatchDriver::News news = driver->takeNews();
    const auto said = [](bool told) { return told ? "true" : "false"; };
    return keep(std::string("{\"code\":") + said(news.code) + ",\"playing\":" + said(news.playing) +
                ",\"partnerGone\":" + said(news.partnerGone) + ",\"partnerBack\":" + said(news.partnerBack) +
                ",\"ended\":" + said(news.ended) + "}");
}

// The match as JSON (match_status.h).
EMSCRIPTEN_KEEPALIVE const char* onlineStatus() { return keep(matchStatusJson(driver->client())); }

}  // extern "C"
