/*
 * Writes a match client's state as one line of JSON. The numeric fields go through one fixed
 * format, then the room code, the return token and the end sentence are appended as strings, the
 * last one escaped.
 */
#include "web/match_status.h"

#include <cinttypes>
#include <cstdio>

#include "world/snapshot.h"

namespace {

// Text as a JSON string's contents: quotes, backslashes and control bytes escaped.
void appendJsonText(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string matchStatusJson(const online::MatchClient& client, const std::string* ended) {
    const online::RollbackSession& session = client.session();
    const auto& counts = session.counts();
    const Game& game = session.game();
    // The computer switch reported is the one for our own side.
    const bool switchOn = session.side() == online::Side::Left ? game.leftComputer : game.rightComputer;
    char numbers[512];
    // The format ends by opening the "code" string, so the code text appended next lands inside
    // its quotes.
    std::snprintf(numbers, sizeof numbers,
                  "{\"phase\":%d,\"side\":\"%s\",\"tick\":%" PRIu32 ",\"partnerAway\":%s,\"roundTripMs\":%.1f,"
                  "\"checksum\":\"%016" PRIx64 "\",\"rollbacks\":%" PRIu64 ",\"deepest\":%" PRIu32
                  ",\"resyncs\":%" PRIu64 ",\"holds\":%" PRIu64 ",\"skipped\":%" PRIu64 ",\"bytesOut\":%" PRIu64
                  ",\"bytesIn\":%" PRIu64 ",\"switchOn\":%s,\"code\":\"",
                  static_cast<int>(client.phase()), session.side() == online::Side::Left ? "left" : "right",
                  session.tick(), client.partnerAway() ? "true" : "false", client.roundTrip() * 1000.0,
                  snapshotChecksum(session.game()), counts.rollbacks, counts.deepestRollback, counts.resyncs,
                  counts.holds, client.timeSync().skipped(), client.traffic().bytesOut, client.traffic().bytesIn,
                  switchOn ? "true" : "false");
    std::string status = numbers;
    if (client.hasCode()) status += online::roomCodeText(client.code());
    status += "\",\"token\":\"";
    if (client.hasReturnToken()) {
        // Seventeen bytes fit the sixteen zero-padded hex digits and the terminator: a token of
        // 0xab prints as 00000000000000ab.
        char token[17];
        std::snprintf(token, sizeof token, "%016" PRIx64, client.returnToken());
        status += token;
    }
    status += "\",\"ended\":\"";
    // The end sentence is free text, so it is the one field passed through the escaping helper.
    appendJsonText(status, ended ? *ended : client.endSentence());
    status += "\"}";
    return status;
}
