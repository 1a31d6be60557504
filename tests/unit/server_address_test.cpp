// The server addresses a player types, read in the one place every player's
// command line reads them: the schemes and their ports, IPv6 in brackets, and
// what is refused with its reason.

#include <string>

#include <gtest/gtest.h>

#include "cli/server_address.h"

namespace {

TEST(ServerAddressTest, GoodAddresses) {
    struct Case {
        std::string text;
        bool secure;
        std::string host;
        unsigned port;
        std::string hostAndPort;
    };
    const Case cases[] = {
        {"127.0.0.1", false, "127.0.0.1", 8000, "127.0.0.1:8000"},
        {"127.0.0.1:9", false, "127.0.0.1", 9, "127.0.0.1:9"},
        {"volley.example", false, "volley.example", 8000, "volley.example:8000"},
        {"ws://volley.example", false, "volley.example", 80, "volley.example:80"},
        {"ws://volley.example:8001", false, "volley.example", 8001, "volley.example:8001"},
        {"wss://volley.example", true, "volley.example", 443, "volley.example:443"},
        {"wss://127.0.0.1:65535", true, "127.0.0.1", 65535, "127.0.0.1:65535"},
        {"WSS://Volley.Example:8443", true, "Volley.Example", 8443, "Volley.Example:8443"},
        {"Ws://localhost:1", false, "localhost", 1, "localhost:1"},
        {"wss://volley.example/", true, "volley.example", 443, "volley.example:443"},
        {"wss://[::1]:8443", true, "::1", 8443, "[::1]:8443"},
        {"ws://[fe80::1]", false, "fe80::1", 80, "[fe80::1]:80"},
        {"::1", false, "::1", 8000, "[::1]:8000"},
        {"[::ffff:127.0.0.1]:7", false, "::ffff:127.0.0.1", 7, "[::ffff:127.0.0.1]:7"},
        {"my-host:00080", false, "my-host", 80, "my-host:80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        std::string problem;
        // On failure the reason given is printed beside the address.
        ASSERT_TRUE(readServerAddress(c.text, address, problem)) << problem;
        EXPECT_EQ(address.secure, c.secure);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        // An IPv6 host goes back into brackets, so "::1" with the default port gives "[::1]:8000".
        EXPECT_EQ(hostAndPort(address), c.hostAndPort);
    }
}

// Each refusal gives its reason after a prefix of "ADDRESS ", the text as typed, and ": ".
TEST(ServerAddressTest, BadAddressesSayWhy) {
    struct Case {
        std::string text;
        std::string why;  // what follows "ADDRESS TEXT: "
    };
    // A bare IPv6 address is read only without a scheme; "wss:/host" is refused for a path, not
    // for its scheme; and a port outside 1 to 65535, an empty port and one that is not all digits
    // share one reason.
    const Case cases[] = {
        {"", "no host"},
        {"ws://", "no host"},
        {"wss://:443", "no host before the port"},
        {":80", "no host before the port"},
        {"[]:80", "no host before the port"},
        {"host:0", "a port is a whole number from 1 to 65535"},
        {"host:65536", "a port is a whole number from 1 to 65535"},
        {"wss://host:99999999999", "a port is a whole number from 1 to 65535"},
        {"host:http", "a port is a whole number from 1 to 65535"},
        {"host:8o", "a port is a whole number from 1 to 65535"},
        {"host:", "a port is a whole number from 1 to 65535"},
        {"host:-1", "a port is a whole number from 1 to 65535"},
        {"wss://host:443/room", "nothing follows a server's address but its port (no path)"},
        {"wss://host//", "nothing follows a server's address but its port (no path)"},
        {"host/", "nothing follows a server's address but its port (no path)"},
        {"http://host", "a server's address starts with ws://, wss:// or its host"},
        {"wss:/host", "nothing follows a server's address but its port (no path)"},
        {"user@host", "not a host name or an IP address"},
        {"wss://::1", "after ws:// or wss:// an IPv6 address goes in brackets"},
        {"[::1]x", "an IPv6 address in brackets is followed by :PORT or nothing"},
        {"[::1", "an IPv6 address in brackets is followed by :PORT or nothing"},
        {"[host]:80", "brackets hold an IPv6 address"},
        {"fe80::zz", "not a host name or an IP address"},
        {"host name", "not a host name or an IP address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        // The host is set beforehand so the check below can see that a refused read leaves the
        // address as it was.
        address.host = "kept";
        std::string problem;
        EXPECT_FALSE(readServerAddress(c.text, address, problem));
        // The whole message is compared, prefix and reason, not just its presence.
        EXPECT_EQ(problem, "ADDRESS " + c.text + ": " + c.why);
        EXPECT_EQ(address.host, "kept");  // a refused address changes nothing
    }
}

}  // namespace
