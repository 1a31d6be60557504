#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where a player finds a match server, as a person types it:
//   HOST[:PORT]          plain WebSocket, port 8000 unless given
//   ws://HOST[:PORT]     plain WebSocket, port 80 unless given
//   wss://HOST[:PORT]    WebSocket over TLS, port 443 unless given
// HOST is a name, an IPv4 address or an IPv6 address (in brackets when a
// port follows, and always after a scheme). The scheme's letters may be of
// either case; nothing may follow the port but one closing slash.
struct ServerAddress {
    static constexpr std::uint16_t kBarePort = 8000;

    bool secure = false;  // wss://
    std::string host;     // without brackets
    std::uint16_t port = kBarePort;
};

// Reads `text` into `address`; false, with why in `problem` (one sentence
// naming the text), when it is no server's address.
bool readServerAddress(std::string_view text, ServerAddress& address, std::string& problem);

// The address as the link's Host header and messages show it: HOST:PORT,
// an IPv6 host in brackets.
std::string hostAndPort(const ServerAddress& address);
