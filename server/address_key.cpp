/*
 * Turns an address's text into the key that limits per address count by, and tells loopback
 * addresses. Both go through one parse that turns an IPv4 address written as IPv6 into the IPv4
 * one.
 */
#include "server/address_key.h"

#include <optional>

#include <boost/asio/ip/address.hpp>

namespace {

namespace ip = boost::asio::ip;

// The address of the text, an IPv4 one written as IPv6 as IPv4; none for
// text that is no address.
std::optional<ip::address> plainAddress(const std::string& text) {
    boost::system::error_code error;
    ip::address address = ip::make_address(text, error);
    if (error) return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        // An IPv4 address written as IPv6 is made the IPv4 address, so it keys and tests for
        // loopback as that address.
        address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

}  // namespace

std::string addressKey(const std::string& text) {
    const std::optional<ip::address> address = plainAddress(text);
    // Text that does not parse is returned as it is.
    if (!address) return text;
    if (address->is_loopback()) return "loopback";
    if (address->is_v4()) return address->to_string();
    ip::address_v6::bytes_type bytes = address->to_v6().to_bytes();
    // Bytes 8 to 15 are zeroed, so two addresses alike in their first 8 bytes give one key ending
    // in "/64".
    for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
    return ip::address_v6(bytes).to_string() + "/64";
}

bool isLoopback(const std::string& text) {
    const std::optional<ip::address> address = plainAddress(text);
    return address && address->is_loopback();
}
