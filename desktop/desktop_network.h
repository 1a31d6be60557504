#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/server_address.h"
#include "loop/match_network.h"

// The desktop game's networks for online play: the WebSocket of the client
// link and, when hosting, the match server itself, both polled from the
// game's loop.

// Starts a match server at address:port (0.0.0.0 for every address; port 0
// for any free one) and connects to it like any player, on 127.0.0.1 (or the
// address itself, when it is another). Its matches are played with a ball of
// `ballRadius`. Null, with the reason in `problem`, when the port cannot be
// opened; `listening` is the port it opened.
std::unique_ptr<MatchNetwork> hostMatchServer(const std::string& address, std::uint16_t port, double ballRadius,
                                              std::uint16_t& listening, std::string& problem);

// Connects to the match server at `server` (over TLS for wss://, trusting
// the system's certificates and `caFile`'s when not empty), opening the
// WebSocket at `path`. Null, with the reason in `problem`, when the name has
// no address or the file cannot be read.
std::unique_ptr<MatchNetwork> joinMatchServer(const ServerAddress& server, const std::string& caFile,
                                              const std::string& path, std::string& problem);

// Whether a wss:// link could trust the system's certificates and `caFile`'s
// (none when empty): false, with why in `problem`, for a file that cannot be
// read, so that the command line is refused before any window or connection.
bool canLoadTrust(const std::string& caFile, std::string& problem);
