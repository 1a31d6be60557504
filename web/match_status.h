#pragma once

#include <string>

#include "online/match_client.h"

// A match client's state as one line of JSON, for the scripts that drive it
// (the page, and the headless player under Node):
// {"phase": 0 connecting .. 4 ended, "code", "side", "tick", "partnerAway",
//  "roundTripMs", "checksum" (of the world shown, 16 hex digits), "rollbacks",
//  "deepest", "resyncs", "holds", "skipped", "bytesOut", "bytesIn", "switchOn"
//  (our side's computer switch), "ended" (why the match ended)}
// `ended`, when given, is said in place of the client's own sentence.
std::string matchStatusJson(const online::MatchClient& client, const std::string* ended = nullptr);
