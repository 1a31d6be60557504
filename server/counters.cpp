/*
 * Counts what the server did and renders those counts as text. The struct's plain fields are
 * listed once in counterFields, as a name, a help text and a member pointer. line() walks that
 * table first, then adds the refusal total, then one entry per refusal reason named by
 * refusalName. A new plain counter shows up in the line only once it is added to the table; a new
 * refusal reason only once refusalName names it.
 */
#include "server/counters.h"

#include <cinttypes>
#include <cstdio>

// Sums every slot of refusals, index 0 included. The per-reason part of line() starts at 1, so the
// total can exceed the sum of the listed reasons.
std::uint64_t Counters::totalRefusals() const {
    std::uint64_t total = 0;
    for (std::uint64_t count : refusals) total += count;
    return total;
}

// The text is what follows "refused-" in the line. Any value that matches no case, such as a
// number cast to the enum, gets "unknown".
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

// The function-local static is built on the first call and then shared by every caller. Each entry
// reads its value later through a pointer to member, so the table holds no counts of its own.
const std::vector<CounterField>& counterFields() {
    static const std::vector<CounterField> fields = {
        {"connections", "WebSocket players accepted.", &Counters::connections},
        {"http-requests", "Files asked for.", &Counters::httpRequests},
        {"http-not-found", "Files asked for and refused.", &Counters::httpNotFound},
        {"bad-http", "HTTP requests that did not parse.", &Counters::badHttp},
        {"rooms-opened", "Rooms opened.", &Counters::roomsOpened},
        {"rooms-closed", "Rooms closed.", &Counters::roomsClosed},
        {"quick-matches", "Pairs made by quick match.", &Counters::quickMatches},
        {"matches-started", "Matches started.", &Counters::matchesStarted},
        {"players-gone", "Players who left a match going on.", &Counters::playersGone},
        {"players-back", "Players who came back to their match.", &Counters::playersBack},
        {"messages-in", "Messages read from players.", &Counters::messagesIn},
        {"messages-out", "Messages sent to players.", &Counters::messagesOut},
        {"inputs-confirmed", "Ticks of input confirmed, one side each.", &Counters::inputsConfirmed},
        {"checksums-compared", "Players' checksums compared with the referee's.", &Counters::checksumsCompared},
        {"resyncs", "Referee's states sent to a side that differed (expected to stay 0).", &Counters::resyncs},
        {"resyncs-withheld", "Differences past a side's allowance: counted, not sent.", &Counters::resyncsWithheld},
        {"oversized-frames", "Frames too long, dropped by the WebSocket layer.", &Counters::oversizedFrames},
        {"refused-at-accept", "TCP connections past the limit per address.", &Counters::refusedAtAccept},
        {"accept-paused", "Times accepting waited for open files.", &Counters::acceptPauses},
        {"writes-timed-out", "Connections closed on a write or close that did not end.", &Counters::writesTimedOut},
    };
    return fields;
}

std::string Counters::line() const {
    std::string text;
    // Puts a space before every field but the first. For example, connections 3 and then
    // http-requests 0 give "connections=3 http-requests=0".
    auto add = [&text](const char* name, std::uint64_t value) {
        char field[96];
        std::snprintf(field, sizeof field, "%s%s=%" PRIu64, text.empty() ? "" : " ", name, value);
        text += field;
    };
    for (const CounterField& field : counterFields()) add(field.name, this->*field.value);
    add("refusals", totalRefusals());
    // Reasons are numbered from 1 to kLastRefusalReason, which is also the last index of refusals.
    // Each gets a name like "refused-room-full".
    for (std::uint8_t reason = 1; reason <= online::kLastRefusalReason; ++reason) {
        std::string name = "refused-";
        name += refusalName(static_cast<online::RefusalReason>(reason));
        add(name.c_str(), refusals[reason]);
    }
    return text;
}
