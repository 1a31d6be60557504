#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/protocol.h"

// What the server has done since it started, for its log and its exit.
struct Counters {
    std::uint64_t connections = 0;       // WebSocket players accepted
    std::uint64_t httpRequests = 0;      // files asked for
    std::uint64_t httpNotFound = 0;      // ... and refused
    std::uint64_t badHttp = 0;           // requests that did not parse
    std::uint64_t roomsOpened = 0;
    std::uint64_t roomsClosed = 0;
    std::uint64_t quickMatches = 0;      // pairs made by quick match
    std::uint64_t matchesStarted = 0;
    std::uint64_t playersGone = 0;
    std::uint64_t playersBack = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
    std::uint64_t inputsConfirmed = 0;   // ticks, one side each
    std::uint64_t checksumsCompared = 0;
    std::uint64_t resyncs = 0;           // expected to stay 0
    std::uint64_t resyncsWithheld = 0;   // past a side's allowance: not sent, not logged
    std::uint64_t refusals[online::kLastRefusalReason + 1] = {};  // by reason
    std::uint64_t oversizedFrames = 0;   // dropped by the WebSocket layer
    std::uint64_t refusedAtAccept = 0;   // TCP connections past the limit per address
    std::uint64_t acceptPauses = 0;      // times accepting waited for open files
    std::uint64_t writesTimedOut = 0;    // connections closed on a write or close that did not end

    std::uint64_t totalRefusals() const;
    // One line: every counter as name=value.
    std::string line() const;
};

const char* refusalName(online::RefusalReason reason);

// A counter by name, with what it counts, for the line and for /metrics.
struct CounterField {
    const char* name;  // as the line gives it
    const char* help;
    std::uint64_t Counters::*value;
};
// Every counter but the refusals, in the line's order.
const std::vector<CounterField>& counterFields();
