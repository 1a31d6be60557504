#pragma once

#include <optional>
#include <string>
#include <string_view>

// A player's address behind a front (nginx) on this machine: the front
// connects from a loopback address and names the player in the upgrade
// request's X-Forwarded-For.

// The last address of the header's comma-separated list, the one the
// nearest front wrote; none when that entry is no IP address (empty, a name,
// a port, garbage).
std::optional<std::string> lastForwardedAddress(std::string_view header);

// The key (address_key.h) a connection from `peer` counts by. Only a front
// is believed: behind one, from a loopback peer, the header's address when it
// names one; otherwise, and from any other peer, the peer's own, so that a
// player cannot choose its address.
std::string playerAddressKey(const std::string& peer, std::string_view forwardedFor, bool behindProxy);
