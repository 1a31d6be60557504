#pragma once

#include <string>

// What the limits per address count by, from an address's text: an IPv4
// address whole; an IPv6 address by its first 64 bits, since one client is
// given a whole /64 to pick from; an IPv4 address written as IPv6 as the IPv4
// one; and every loopback address, of either family, as one machine.
// Text that is no address is its own key.
std::string addressKey(const std::string& address);

// True for an address of this machine, of either family, an IPv4 one written
// as IPv6 too.
bool isLoopback(const std::string& address);
