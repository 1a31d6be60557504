/*
 * Publishes as one JSON text the numbers page.js needs to follow a match: the tick length,
 * MatchDriver::kMostBehind, the rollback window, and the number of each phase, start request and
 * input bit. It also turns a request number from the page back into a MatchClient::Request.
 * Doubles are written with %.17g, so each reads back as the same double.
 */
#include "web/match_numbers.h"

#include <cstdio>

#include "core/tick_rate.h"
#include "online/match_driver.h"
#include "online/protocol.h"
#include "online/rollback_session.h"

namespace {

// Enumerators are passed as int to match the %d fields.
int number(online::MatchClient::Phase phase) { return static_cast<int>(phase); }
int number(StartRequest request) { return static_cast<int>(request); }

}  // namespace

std::string matchNumbersJson() {
    using Phase = online::MatchClient::Phase;
    char text[640];
    std::snprintf(text, sizeof text,
                  "{\"tickSeconds\":%.17g,\"mostBehind\":%.17g,\"window\":%u,"
                  "\"phases\":{\"connecting\":%d,\"asking\":%d,\"waiting\":%d,\"playing\":%d,\"ended\":%d},"
                  "\"requests\":{\"openRoom\":%d,\"joinRoom\":%d,\"quickMatch\":%d},"
                  "\"input\":{\"runLeft\":%u,\"runRight\":%u,\"jump\":%u,\"computerSwitch\":%u,\"away\":%u}}",
                  kTickSeconds, online::MatchDriver::kMostBehind, static_cast<unsigned>(online::RollbackSession::kWindow),
                  number(Phase::Connecting), number(Phase::Asking), number(Phase::Waiting), number(Phase::Playing),
                  number(Phase::Ended), number(StartRequest::OpenRoom), number(StartRequest::JoinRoom),
                  number(StartRequest::QuickMatch), static_cast<unsigned>(online::input::kRunLeft),
                  static_cast<unsigned>(online::input::kRunRight), static_cast<unsigned>(online::input::kJump),
                  static_cast<unsigned>(online::input::kComputerSwitch), static_cast<unsigned>(online::input::kAway));
    return text;
}

bool requestFromNumber(int number, online::MatchClient::Request& request) {
    // Any int is cast. One that names none of the three cases falls through to false and leaves
    // request untouched, so 7 gives false.
    switch (static_cast<StartRequest>(number)) {
        case StartRequest::OpenRoom:
            request = online::MatchClient::Request::OpenRoom;
            return true;
        case StartRequest::JoinRoom:
            request = online::MatchClient::Request::JoinRoom;
            return true;
        case StartRequest::QuickMatch:
            request = online::MatchClient::Request::QuickMatch;
            return true;
    }
    return false;
}
