#include "server/counters.h"

#include <cinttypes>
#include <cstdio>

std::uint64_t Counters::totalRefusals() const {
    std::uint64_t total = 0;
    for (std::uint64_t count : refusals) total += count;
    return total;
}

const char* refusalName(online::RefusalReason reason) {
    using online::RefusalReason;
    switch (reason) {
        case RefusalReason::Version: return "version";
        case RefusalReason::NoSuchRoom: return "no-such-room";
        case RefusalReason::RoomFull: return "room-full";
        case RefusalReason::ServerFull: return "server-full";
        case RefusalReason::TooManyConnections: return "connections-per-address";
        case RefusalReason::MessageTooLong: return "message-too-long";
        case RefusalReason::TooManyMessages: return "messages-per-second";
        case RefusalReason::Malformed: return "malformed";
        case RefusalReason::OutOfTurn: return "out-of-turn";
        case RefusalReason::Idle: return "idle";
        case RefusalReason::Closed: return "room-closed";
        case RefusalReason::Lagging: return "lagging";
        case RefusalReason::ShuttingDown: return "shutting-down";
        case RefusalReason::WrongCodes: return "wrong-codes";
    }
    return "unknown";
}

std::string Counters::line() const {
    std::string text;
    auto add = [&text](const char* name, std::uint64_t value) {
        char field[96];
        std::snprintf(field, sizeof field, "%s%s=%" PRIu64, text.empty() ? "" : " ", name, value);
        text += field;
    };
    add("connections", connections);
    add("http-requests", httpRequests);
    add("http-not-found", httpNotFound);
    add("bad-http", badHttp);
    add("rooms-opened", roomsOpened);
    add("rooms-closed", roomsClosed);
    add("quick-matches", quickMatches);
    add("quick-matches-sent-on", quickMatchesSentOn);
    add("matches-started", matchesStarted);
    add("players-gone", playersGone);
    add("players-back", playersBack);
    add("messages-in", messagesIn);
    add("messages-out", messagesOut);
    add("inputs-confirmed", inputsConfirmed);
    add("checksums-compared", checksumsCompared);
    add("resyncs", resyncs);
    add("resyncs-withheld", resyncsWithheld);
    add("oversized-frames", oversizedFrames);
    add("refused-at-accept", refusedAtAccept);
    add("accept-paused", acceptPauses);
    add("writes-timed-out", writesTimedOut);
    add("refusals", totalRefusals());
    for (std::uint8_t reason = 1; reason <= online::kLastRefusalReason; ++reason) {
        std::string name = "refused-";
        name += refusalName(static_cast<online::RefusalReason>(reason));
        add(name.c_str(), refusals[reason]);
    }
    return text;
}
