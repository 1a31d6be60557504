#include "cli/server_address.h"

#include <cctype>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only `text` is lowered, so `prefix` must be given in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool readPort(std::string_view text, std::uint16_t& port) {
    // Five digits at most keeps `value` small before the range check; an empty port, "+80" or "8o"
    // fails here.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    unsigned long value = 0;
    for (const char digit : text) value = value * 10 + static_cast<unsigned long>(digit - '0');
    // "0" fails here, and so does "65536", which passes the length test.
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A name's letters, digits, dots and hyphens, or an IPv4 address's digits
// and dots: the resolver judges the rest.
bool isHostName(std::string_view host) {
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
           std::string_view::npos;
}

bool isIpv6(std::string_view host) {
    return host.find(':') != std::string_view::npos &&
           host.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

}  // namespace

bool readServerAddress(std::string_view text, ServerAddress& address, std::string& problem) {
    const std::string shown = "ADDRESS " + std::string(text);
    ServerAddress read;
    std::string_view rest = text;
    bool schemed = false;
    if (startsWithNoCase(rest, "wss://")) {
        read.secure = schemed = true;
        read.port = 443;
        rest.remove_prefix(6);
    } else if (startsWithNoCase(rest, "ws://")) {
        schemed = true;
        read.port = 80;
        rest.remove_prefix(5);
    } else if (rest.find("://") != std::string_view::npos) {
        problem = shown + ": a server's address starts with ws://, wss:// or its host";
        return false;
    }
    if (schemed && !rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find('/') != std::string_view::npos) {
        problem = shown + ": nothing follows a server's address but its port (no path)";
        return false;
    }

    std::string_view host = rest, port;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        // "[::1]" and "[::1]:80" pass this test; "[::1]x" fails it.
        if (close == std::string_view::npos || (close + 1 < rest.size() && rest[close + 1] != ':')) {
            problem = shown + ": an IPv6 address in brackets is followed by :PORT or nothing";
            return false;
        }
        host = rest.substr(1, close - 1);
        hasPort = close + 1 < rest.size();
        // With "[::1]:" the port is empty, and readPort refuses it.
        if (hasPort) port = rest.substr(close + 2);
        // Empty brackets are not judged here; the empty-host check below reports them.
        if (!host.empty() && !isIpv6(host)) {
            problem = shown + ": brackets hold an IPv6 address";
            return false;
        }
    } else if (rest.find(':') != rest.rfind(':')) {
        // Colons without brackets: an IPv6 address, with no room for a port.
        if (schemed) {
            problem = shown + ": after ws:// or wss:// an IPv6 address goes in brackets";
            return false;
        }
        // The whole rest is the host, so the port keeps its default, such as 8000 with no scheme.
        if (!isIpv6(rest)) {
            problem = shown + ": not a host name or an IP address";
            return false;
        }
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        hasPort = colon != std::string_view::npos;
        if (hasPort) port = rest.substr(colon + 1);
        if (!host.empty() && !isHostName(host)) {
            problem = shown + ": not a host name or an IP address";
            return false;
        }
    }
    if (host.empty()) {
        problem = shown + (hasPort ? ": no host before the port" : ": no host");
        return false;
    }
    // Without a given port, `read.port` keeps the default set by the scheme branch, or kBarePort.
    if (hasPort && !readPort(port, read.port)) {
        problem = shown + ": a port is a whole number from 1 to 65535";
        return false;
    }
    read.host = std::string(host);
    address = read;
    return true;
}

std::string hostAndPort(const ServerAddress& address) {
    // Only an IPv6 host can contain a colon, since isHostName refuses colons.
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}
