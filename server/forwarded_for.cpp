/*
 * Finds the address a player's connection is counted under. The last entry of an X-Forwarded-For
 * value is trimmed and parsed as an IP address. It replaces the peer's address only when the
 * server is behind a proxy and the peer is a loopback address.
 */
#include "server/forwarded_for.h"

#include <boost/asio/ip/address.hpp>

#include "server/address_key.h"

namespace {

// Strips spaces and tabs at both ends. A value that is all blanks becomes empty and then fails to
// parse.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> lastForwardedAddress(std::string_view header) {
    const auto comma = header.rfind(',');
    const std::string_view last = trimmed(comma == std::string_view::npos ? header : header.substr(comma + 1));
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(std::string(last), error);
    if (error) return std::nullopt;
    return address.to_string();
}

std::string playerAddressKey(const std::string& peer, std::string_view forwardedFor, bool behindProxy) {
    if (behindProxy && isLoopback(peer)) {
        if (const std::optional<std::string> forwarded = lastForwardedAddress(forwardedFor)) return addressKey(*forwarded);
    }
    return addressKey(peer);
}
